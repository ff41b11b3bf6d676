// The encoder factory: one new encoder per request, chosen by interface GUID.
#include "cg/encodecg/encodecg.h"

namespace encodecg {

IEncodeCG* CreateEncoder(const common::GUID& interfaceId) {
    if (common::IsSameGUID(interfaceId, kEncodeQNTGuid)) return CreateEncodeQNT();
    if (common::IsSameGUID(interfaceId, kEncodeJPEGGuid)) return CreateEncodeJPEG();
    return nullptr;
}

}  // namespace encodecg
