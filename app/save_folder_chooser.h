#pragma once
// The save-folder chooser: a folder dialog that opens with the program's own folder selected; its result
// becomes SaveFolder and is shown in status part 3.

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
// ChooserStartFolder). The path comes back in native separators without spaces (ASCII or ideographic) at
// either end, unless the path without them names another folder than the one chosen (a name can end in a
// blank here): then as chosen. Empty when the dialog is cancelled. The dialog neither reads nor writes any
// state kept from earlier runs (history, last folder, view).
std::string BrowseForFolder(const std::string& title, const std::string& startFolder, NativeWindowHandle owner,
                            const FolderDialogRunner& runDialog = ShowFolderDialog);

// text without the ASCII spaces and ideographic spaces (U+3000) at its ends; spaces inside stay.
QString TrimSpaces(const QString& text);

// The save-folder button: SaveFolder becomes the dialog's result, whatever it is (a cancel empties it). A
// non-empty result is shown in status part 3; an empty one leaves that part as it was.
void OnChooseSaveFolderClicked(WindowOperations& window, const FolderDialogRunner& runDialog = ShowFolderDialog);

}  // namespace quorrin
