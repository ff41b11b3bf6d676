#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/trace.h"
#include "sound/channel/soundchannel.h"

namespace fenno {

// Filter sets are not built yet: a sound asked for with one fails its load, loudly, rather
// than play unfiltered.
common::CInterfacePtr<ISoundData> WrapWithFilter(common::CInterfacePtr<ISoundData> data, IWaveFormat*,
                                                 const std::string& filterName) {
    if (filterName.empty()) return data;
    common::TraceOutput(
        common::FormatString(common::Cp932("サウンドフィルタ【%s】は未対応です\n"), filterName.c_str()));
    return {};
}

}  // namespace fenno
