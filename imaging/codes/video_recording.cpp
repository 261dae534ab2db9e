#include "imaging/codes/video_recording.h"

namespace quorrin {

std::string VideoKindList()
{
    std::string list;
    for (const VideoKind& kind : kVideoKinds) {
        list += (list.empty() ? "" : ", ") + std::string(kind.description);
    }
    return list;
}

}  // namespace quorrin
