// Whether a disk rotates, on Windows: the storage stack's seek-penalty property of the volume that holds the path.
#include "platform/storage_device.h"

#include "platform/windows/windows_calls.h"

#include <winioctl.h>

namespace quorrin {

DiskKind DiskKindOf(const std::string& path, const std::string&)
{
    std::wstring wide;
    wchar_t volume[MAX_PATH + 1] = {};
    if (!windows::SystemPath(path, wide) || !GetVolumePathNameW(wide.c_str(), volume, MAX_PATH)) {
        return DiskKind::Unknown;
    }
    // "\\?\C:\" opens as "\\.\C:", the volume itself (asking for no access is enough for the query).
    std::wstring device(volume);
    if (device.starts_with(L"\\\\?\\")) {
        device = device.substr(4);
    }
    if (device.size() < 2 || device[1] != L':') {
        return DiskKind::Unknown;  // a network share or a mounted folder: nothing to ask
    }
    const windows::Handle handle(CreateFileW((L"\\\\.\\" + device.substr(0, 2)).c_str(), 0,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!handle.IsOpen()) {
        return DiskKind::Unknown;
    }
    STORAGE_PROPERTY_QUERY query{};
    query.PropertyId = StorageDeviceSeekPenaltyProperty;
    query.QueryType = PropertyStandardQuery;
    DEVICE_SEEK_PENALTY_DESCRIPTOR penalty{};
    DWORD returned = 0;
    if (!DeviceIoControl(handle.Get(), IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, &penalty, sizeof penalty,
                         &returned, nullptr) ||
        returned < sizeof penalty) {
        return DiskKind::Unknown;
    }
    return penalty.IncursSeekPenalty ? DiskKind::Rotating : DiskKind::NotRotating;
}

bool IsLatencyBound(const std::string& path)
{
    std::wstring wide;
    wchar_t volume[MAX_PATH + 1] = {};
    if (!windows::SystemPath(path, wide) || !GetVolumePathNameW(wide.c_str(), volume, MAX_PATH)) {
        return false;
    }
    // The volume's root as GetDriveTypeW takes it: without the long-path prefix ("\\?\UNC\server\share\" is
    // "\\server\share\").
    std::wstring root(volume);
    if (root.starts_with(L"\\\\?\\UNC\\")) {
        root = L"\\\\" + root.substr(8);
    } else if (root.starts_with(L"\\\\?\\")) {
        root = root.substr(4);
    }
    return GetDriveTypeW(root.c_str()) == DRIVE_REMOTE;
}

}  // namespace quorrin
