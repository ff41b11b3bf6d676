#include "shell/mainsystem/soundcapture.h"

#include <string_view>

#include "foundation/common/interface.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/mainsystem.h"
#include "foundation/shellapi/services.h"
#include "platform/audio.h"
#include "sound/engine/soundengine.h"
#include "sound/output/directsound.h"

namespace mainsystem {
namespace {

// Engine starts are plain functions: where the capture goes is kept here.
std::vector<int16_t>* g_samples = nullptr;

fenno::CDirectSound* SoundDevice() {
    fenno::CFennoSoundEngine* engine = fenno::GetSoundEngine();
    return engine ? dynamic_cast<fenno::CDirectSound*>(engine->GetBufferFactory()) : nullptr;
}

class CCaptureKeeper final : public common::SuicideRefCounter<IInterface> {
public:
    ~CCaptureKeeper() override {
        fenno::CDirectSound* device = SoundDevice();
        platform::audio::CaptureSink* capture = device ? device->GetCapture() : nullptr;
        if (capture && g_samples) {
            const std::vector<int16_t> samples = capture->TakeSamples();
            g_samples->insert(g_samples->end(), samples.begin(), samples.end());
        }
    }
};

bool KeepCapture(SEngineContext& context) {
    auto* keep = static_cast<ISetCallback*>(context.mainSystem->QueryInterface(&iid::ISetCallback));
    if (!keep) return false;
    common::CInterfacePtr<IInterface> keeper(new CCaptureKeeper());
    keep->SetCallback(keeper.Get());
    return true;
}

bool StartRecording(SEngineContext&) {
    fenno::CDirectSound* device = SoundDevice();
    if (platform::audio::CaptureSink* capture = device ? device->GetCapture() : nullptr) capture->SetRecording(true);
    return true;
}

}  // namespace

void CSoundCaptureClock::Sleep(uint32_t ms) {
    fenno::CDirectSound* device = SoundDevice();
    if (device && std::this_thread::get_id() == m_main)
        device->Advance(m_clock, ms);
    else
        m_clock.Advance(ms);
}

void AddSoundCapture(std::vector<SEngineStart>& engines, std::vector<int16_t>* samples) {
    g_samples = samples;
    for (auto it = engines.begin(); it != engines.end(); ++it)
        if (std::string_view(it->name) == "sound engine") {
            it = engines.insert(it, {"sound capture keeper", nullptr, &KeepCapture});
            engines.insert(it + 2, {"sound capture", nullptr, &StartRecording});
            break;
        }
}

}  // namespace mainsystem
