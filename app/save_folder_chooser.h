#pragma once
// The save-folder chooser: a folder dialog that opens with a folder the user can file into selected (the program's
// own folder where that is one); its result becomes SaveFolder and is shown in status part 3.

#include "window_ops/window_operations.h"

#include <QString>

#include <functional>
#include <string>

class QFileDialog;

namespace quorrin {

// Shows a prepared folder dialog and tells whether the user accepted it. ShowFolderDialog runs it modally;
// tests answer the dialog instead.
using FolderDialogRunner = std::function<bool(QFileDialog& dialog)>;
bool ShowFolderDialog(QFileDialog& dialog);

// The folder the user picks in a dialog titled `title`, owned by `owner` (a QWidget*, may be null), that
// shows folders only, has a field for typing a path and opens with `startFolder` selected (kept in
// ChooserStartFolder). The result is the folder that the path field names when the dialog is accepted, read as one
// path whatever it holds (quotes included): absolute, "~/..." in the home folder, or relative to the folder shown.
// A folder that is not there yet is made, with the levels above it that are missing (where the user may write); when
// it cannot be made (no right to write there, a read-only disk, a file in the way) nothing is made, a message says
// why and the dialog stays open. The path comes back in native
// separators without spaces (ASCII or ideographic) at either end, unless the path without them names another folder
// than the one chosen (a name can end in a blank here): then as chosen. Empty when the dialog is cancelled. The
// dialog neither reads nor writes any state kept from earlier runs (history, last folder, view).
std::string BrowseForFolder(const std::string& title, const std::string& startFolder, NativeWindowHandle owner,
                            const FolderDialogRunner& runDialog = ShowFolderDialog);

// text without the ASCII spaces and ideographic spaces (U+3000) at its ends; spaces inside stay.
QString TrimSpaces(const QString& text);

// What the dialog's start folder is chosen from.
struct StartFolderFacts {
    std::string programFolder;           // the folder that holds the program's executable file
    bool programFolderWritable = false;  // whether the user can make folders in it
    std::string picturesFolder;          // the user's pictures folder; empty when it does not exist
    std::string homeFolder;
};

// The folder the save-folder dialog opens with, so that accepting it at once files somewhere sensible: the
// program's own folder (a program kept among its own files, as built or unpacked) when the user can write to it and
// it is no "bin" or "sbin" folder, where installed programs live (root can write to /usr/bin, but must not fill it
// with pictures); otherwise the user's pictures folder, else the home folder.
std::string SaveDialogStartFolder(const StartFolderFacts& facts);
// The facts for this process and its user.
StartFolderFacts CurrentStartFolderFacts();

// The save-folder button: SaveFolder becomes the dialog's result, whatever it is (a cancel empties it), and status
// part 3 shows it (a cancel empties that too, so that the window never shows a save folder that is not set). The
// dialog's title is "保存目录" in the window's language.
void OnChooseSaveFolderClicked(WindowOperations& window, const FolderDialogRunner& runDialog = ShowFolderDialog);

}  // namespace quorrin
