#include "imaging/hglobal_stream.h"

namespace quorrin {

HGlobalStream::~HGlobalStream() { Release(); }

void HGlobalStream::Release()
{
    if (stream_ == nullptr) {
        return;
    }
    StreamRelease(stream_);
    GlobalFree(block_);
    stream_ = nullptr;
    block_ = nullptr;
}

}  // namespace quorrin
