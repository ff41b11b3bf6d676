#include "sound/channel/soundchannel.h"
#include "sound/data/soundfiltered.h"

namespace fenno {

// A named set plays the sound through its filters; `format` is the one the caller hands to its
// buffer, made stereo in place when the set needs two sides. A name the EX data does not hold
// plays the sound as it is.
common::CInterfacePtr<ISoundData> WrapWithFilter(common::CInterfacePtr<ISoundData> data, IWaveFormat* format,
                                                 const std::string& filterName) {
    if (filterName.empty() || !data.IsValid()) return data;
    return common::CInterfacePtr<ISoundData>(new CSoundDataFiltered(data.Get(), format, filterName));
}

}  // namespace fenno
