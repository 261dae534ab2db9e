#include "organiser/dry_run_targets.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

namespace quorrin {
namespace {

// The source the record gives for target, or "(none)".
std::string Holder(const DryRunTargets& targets, const std::string& target)
{
    std::string holder;
    return targets.HolderOf(target, holder) ? holder : "(none)";
}

TEST(DryRunTargets, GivesEachTargetsSourceBackAmongManyAndTheLatestOfATargetGivenAgain)
{
    DryRunTargets targets;
    EXPECT_EQ(Holder(targets, "/out/2019/05/a.jpg"), "(none)");

    // Enough targets to grow the table several times, in folders met again and again, with names alike; a few
    // targets given again, and texts without a separator.
    std::map<std::string, std::string> expected;
    std::mt19937 random(20261215);
    for (int i = 0; i < 3000; ++i) {
        const std::string target = (i % 97 == 0 ? std::string() : "/out/20" + std::to_string(10 + random() % 5) + "/") +
                                   std::to_string(random() % 2500) + ".jpg";
        const std::string source = "/in/DCIM_" + std::to_string(i / 50) + "/IMG_" + std::to_string(i) + ".JPG";
        targets.Give(target, source);
        expected[target] = source;
    }
    for (const auto& [target, source] : expected) {
        ASSERT_EQ(Holder(targets, target), source) << target;
    }
    for (const std::string missing : {"/out/2010/", "/out/2010/0.jpg.x", "/out/2010.jpg", "", "/out/2099/1.jpg"}) {
        EXPECT_EQ(Holder(targets, missing), "(none)") << missing;
    }
}

}  // namespace
}  // namespace quorrin
