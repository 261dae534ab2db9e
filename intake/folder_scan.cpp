// Placeholder until the folder scan lands.
#include "intake/folder_scan.h"

namespace quorrin {

void ScanDroppedFolder(const char*, std::vector<std::string>& fileList, WindowOperations& window)
{
    fileList.clear();
    window.SetLogText("");
    window.SetStatusText(1, "0");
}

}  // namespace quorrin
