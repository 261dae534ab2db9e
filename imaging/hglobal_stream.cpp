#include "imaging/hglobal_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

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

MemoryStream* HGlobalStream::CreateFromBytes(const std::vector<std::uint8_t>& data, std::optional<std::uint32_t> size)
{
    Release();
    const std::size_t bytes = size.has_value() ? *size : data.size();
    block_ = GlobalAlloc(kGmemZeroInit | kGmemMoveable, bytes);
    if (!CreateStreamOnHGlobal(block_, false, &stream_)) {
        GlobalFree(block_);  // no stream: nothing would ever free the block
        block_ = nullptr;
        return nullptr;
    }
    locked_ = GlobalLock(block_);
    const std::size_t copied = std::min(bytes, data.size());
    if (locked_ != nullptr && copied != 0) {
        std::memcpy(locked_, data.data(), copied);
    }
    GlobalUnlock(block_);
    return stream_;
}

std::uint32_t HGlobalStream::GetBlockSize() const
{
    return static_cast<std::uint32_t>(
        std::min<std::size_t>(GlobalSize(block_), std::numeric_limits<std::uint32_t>::max()));
}

bool HGlobalStream::Attach(MemoryStream* stream)
{
    Release();
    GlobalMemory* block = nullptr;
    const bool found = GetHGlobalFromStream(stream, &block);
    stream_ = stream;
    // Without deleteOnRelease the caller's hold on the block comes with the stream; with it the caller has none to
    // give (the stream holds the block), so this object takes one of its own, which Release gives up like any other.
    block_ = StreamFreesBlock(stream) ? GlobalHold(block) : block;
    return found;
}

std::vector<std::uint8_t> HGlobalStream::ToBytes()
{
    locked_ = GlobalLock(block_);
    std::vector<std::uint8_t> bytes;
    if (locked_ != nullptr) {
        bytes.assign(locked_, locked_ + GlobalSize(block_));
    }
    GlobalUnlock(block_);
    return bytes;
}

}  // namespace quorrin
