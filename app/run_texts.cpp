/*
 * Turns what a run reports into the sentences the window shows, each looked up in the translation
 * catalogue by its Chinese source text. A sentence is built in two passes: the lookup, which also
 * puts in a count where there is one, then a filling step for paths, reasons and further numbers.
 * The log's failure texts begin and end with a line break, so they can be appended one after
 * another. The functions keep no state between calls.
 */
#include "app/run_texts.h"

#include "text/visible_text.h"

#include <QCoreApplication>

#include <climits>
#include <initializer_list>
#include <string_view>

namespace quorrin {
namespace {

// A text of the run in the window's language.
std::string Text(const char* source) { return QCoreApplication::translate("RunTexts", source).toStdString(); }
// The same for a text that counts something: its %n is the count, and the catalogue has a form for each plural.
std::string CountedText(const char* source, std::size_t count)
{
    // translate() takes the count as an int, so a larger one is shown as INT_MAX instead of
    // wrapping to a negative number.
    const int n = count > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(count);
    // Only %n is replaced here; %1, %2 and so on stay in the result for Filled.
    return QCoreApplication::translate("RunTexts", source, nullptr, n).toStdString();
}

// The text with its %1, %2, ... replaced by the arguments in one pass, so that a "%2" in a file name stays as it is.
// The arguments go in as bytes: a name that is not valid UTF-8 keeps every byte.
std::string Filled(const std::string& text, std::initializer_list<std::string_view> arguments)
{
    std::string filled;
    filled.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A '%' that ends the text gets '\0' as its next character, fails the digit test below and
        // is copied as it is.
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        // For a character below '1' this wraps to a huge value, so the index may be used only
        // after the checks below. A placeholder without an argument, such as "%3" with two
        // arguments, stays in the text.
        const auto index = static_cast<std::size_t>(next - '1');
        if (text[i] == '%' && next >= '1' && next <= '9' && index < arguments.size()) {
            filled += arguments.begin()[index];
            // Skips the digit as well. Only one digit is read: "%12" gives the first argument
            // followed by "2".
            ++i;
        } else {
            filled += text[i];
        }
    }
    return filled;
}

std::string Number(std::size_t n) { return std::to_string(n); }

// "原因：" and the reason, on a line of its own.
std::string ReasonLine(const std::string& reason)
{
    return Filled(Text(QT_TRANSLATE_NOOP("RunTexts", "原因：%1")), {reason}) + "\r\n";
}

}  // namespace

std::string RunMessageTitle() { return Text(QT_TRANSLATE_NOOP("RunTexts", "信息：")); }

std::string RunRefusedMessage(RunRefusal why, const std::string& saveFolder, const std::error_code& error)
{
    switch (why) {
        case RunRefusal::NoFiles:
            return Text(QT_TRANSLATE_NOOP("RunTexts", "没有要处理的图片，请导入需要处理的图片！"));
        case RunRefusal::NoSaveFolder:
            return Text(QT_TRANSLATE_NOOP("RunTexts", "请指定保存目录！"));
        case RunRefusal::SaveFolderUnusable:
            break;
    }
    // Reached for the unusable folder, the one case that needs the error. The reason ends without
    // a line break here, unlike in ReasonLine.
    return Filled(Text(QT_TRANSLATE_NOOP("RunTexts", "保存目录不能写入：%1")), {VisibleText(saveFolder)}) + "\r\n" +
           Filled(Text(QT_TRANSLATE_NOOP("RunTexts", "原因：%1")), {error.message()});
}

std::string ProgressText(std::size_t done, std::size_t count) { return Number(done) + "/" + Number(count); }

std::string RunDoneText() { return Text(QT_TRANSLATE_NOOP("RunTexts", "完成")); }

std::string CopyFailureLines(const std::string& source, const PlacementResult& result, const std::string& saveFolder)
{
    std::string reason;
    if (result.outcome == PlacementOutcome::Failed) {
        // A failure may come without an error code; its message() would then read like a success,
        // so a general text takes its place.
        reason = result.error ? result.error.message() : Text(QT_TRANSLATE_NOOP("RunTexts", "未知错误"));
    } else if (result.outcome != PlacementOutcome::Refused) {
        return {};
    } else if (saveFolder.empty()) {
        // For a refusal the reason is worked out from the save folder: if that is empty, it is the
        // cause, otherwise the file name is. The caller must therefore pass the folder the run
        // used.
        reason = Text(QT_TRANSLATE_NOOP("RunTexts", "没有指定保存目录"));
    } else {
        reason = Text(QT_TRANSLATE_NOOP("RunTexts", "文件名里有路径分隔符，不能用作整理后的文件名"));
    }
    if (result.target.empty()) {
        // It could not be read at all: no target was chosen.
        return "\r\n" +
               Filled(Text(QT_TRANSLATE_NOOP("RunTexts", "复制失败提示：%1 不能读取")), {VisibleText(source)}) +
               "\r\n" + ReasonLine(reason);
    }
    return "\r\n" +
           Filled(Text(QT_TRANSLATE_NOOP("RunTexts", "复制失败提示：%1 ----> %2")),
                  {VisibleText(source), VisibleText(result.target)}) +
           "\r\n" + ReasonLine(reason);
}

std::string OutOfRoomLines(const std::string& source, const PlacementResult& result)
{
    // The outcome is not checked here, and the reason is taken straight from result.error, so the
    // result passed must be the one that carries the disk's error.
    return "\r\n" +
           Filled(Text(QT_TRANSLATE_NOOP("RunTexts", "保存目录所在的磁盘空间不足，整理已停止：%1 ----> %2")),
                  {VisibleText(source), VisibleText(result.target)}) +
           "\r\n" + ReasonLine(result.error.message());
}

std::string UnreadableFolderLines(const std::vector<UnreadableFolder>& folders)
{
    std::string lines;
    for (const UnreadableFolder& folder : folders) {
        // folder.error is a system error number; on Linux, 13 gives the text for a denied
        // permission.
        lines += "\r\n" +
                 Filled(Text(QT_TRANSLATE_NOOP("RunTexts", "无法读取文件夹：%1")), {VisibleText(folder.path)}) +
                 "\r\n" + ReasonLine(std::error_code(folder.error, std::system_category()).message());
    }
    return lines;
}

std::string RunSummary(const RunTally& tally, std::size_t foldersNotRead)
{
    // Files already there do not count as something done: a run that met nothing else ends with
    // "nothing new to file".
    const bool nothingDone =
        tally.filed == 0 && tally.renewed == 0 && tally.foldersOnly == 0 && tally.originalsKept == 0;
    // A lookup takes one count only, so each of these phrases is made with its own plural form
    // before both are put into one sentence.
    const std::string notRead = CountedText(QT_TRANSLATE_N_NOOP("RunTexts", "%n 个文件夹无法读取"), foldersNotRead);
    const std::string failed = CountedText(QT_TRANSLATE_N_NOOP("RunTexts", "%n 个文件失败"), tally.failed);
    std::string summary;
    // The first matching case wins: a full disk comes before a stop by the user, and both come
    // before failures.
    if (tally.outOfRoom) {
        // With 4 of 10 files handled, "%1/%n" becomes "%1/10" in the lookup and "4/10" in the
        // filling.
        summary = Filled(CountedText(QT_TRANSLATE_N_NOOP("RunTexts",
                                                         "整理已停止：保存目录所在的磁盘空间不足，处理了 "
                                                         "%1/%n 个文件，%2 个文件没有处理"),
                                     tally.total),
                         {Number(tally.handled), Number(tally.NotTried())});
    } else if (tally.stopped) {
        summary = Filled(CountedText(QT_TRANSLATE_N_NOOP("RunTexts", "整理已中止，处理了 %1/%n 个文件"), tally.total),
                         {Number(tally.handled)});
    } else if (tally.failed > 0 && nothingDone && tally.alreadyThere == 0) {
        // alreadyThere must be 0 too: with 2 files failed and 3 already there, the milder sentence
        // with the failure count is used.
        summary = Text(QT_TRANSLATE_NOOP("RunTexts", "整理失败，没有一个文件整理成功"));
    } else if (tally.failed > 0 && foldersNotRead > 0) {
        summary = Filled(Text(QT_TRANSLATE_NOOP("RunTexts", "整理结束，但有 %1，%2")), {notRead, failed});
    } else if (tally.failed > 0 || foldersNotRead > 0) {
        // Exactly one of the two counts is above zero here, as the case before took both together.
        summary =
            Filled(Text(QT_TRANSLATE_NOOP("RunTexts", "整理结束，但有 %1")), {tally.failed > 0 ? failed : notRead});
    } else if (nothingDone) {
        summary = Text(QT_TRANSLATE_NOOP("RunTexts", "整理结束，没有需要新整理的文件"));
    } else {
        summary = Text(QT_TRANSLATE_NOOP("RunTexts", "整理结束"));
    }
    // filed includes the numbered files, so they are subtracted to count no file twice: 7 filed
    // with 2 numbered shows 5 and 2. filedNumbered must not exceed filed. These counts appear even
    // when zero.
    summary += Filled(CountedText(QT_TRANSLATE_N_NOOP("RunTexts",
                                                      "。共 %n 个文件：已整理 %1 个，编号命名 %2 个，已存在 "
                                                      "%3 个，已更新 %4 个，跳过已整理的 %5 个，失败 %6 个"),
                                  tally.total),
                      {Number(tally.filed - tally.filedNumbered), Number(tally.filedNumbered),
                       Number(tally.alreadyThere), Number(tally.renewed), Number(tally.skipped), Number(tally.failed)});
    // From here on a clause is added only for a count above zero. Each brings its own leading
    // comma, so leaving one out needs no repair.
    if (tally.foldersOnly > 0) {
        summary += CountedText(QT_TRANSLATE_N_NOOP("RunTexts", "，只建了文件夹 %n 个"), tally.foldersOnly);
    }
    if (tally.originalsRemoved > 0) {
        summary +=
            CountedText(QT_TRANSLATE_N_NOOP("RunTexts", "，已存在而删除了原文件的 %n 个"), tally.originalsRemoved);
    }
    if (tally.systemFiles > 0) {
        summary += CountedText(QT_TRANSLATE_N_NOOP("RunTexts", "，系统文件未整理 %n 个"), tally.systemFiles);
    }
    if (tally.originalsKept > 0) {
        // The count covers every original that was kept, but only the one reason held in the tally
        // is given.
        summary += Filled(
            CountedText(QT_TRANSLATE_N_NOOP("RunTexts", "，已整理但原文件未能删除 %n 个（%1）"), tally.originalsKept),
            {tally.originalsKeptBecause.message()});
    }
    if (foldersNotRead > 0) {
        summary += CountedText(QT_TRANSLATE_N_NOOP("RunTexts", "，无法读取的文件夹 %n 个"), foldersNotRead);
    }
    // The full stop must come last, after whichever optional clauses were added.
    summary += Text(QT_TRANSLATE_NOOP("RunTexts", "。"));
    return summary;
}

}  // namespace quorrin
