// Placeholder until the batch run lands.
#include "organiser/batch_run.h"

namespace quorrin {

void RunBatch(BatchJob& job, const std::atomic<bool>&)
{
    job.window.SetProgressRange(0, static_cast<int>(job.files.size()));
}

}  // namespace quorrin
