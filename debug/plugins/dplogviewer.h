// The log viewer's plug-in and the output-log sink it owns. The sink keeps named text channels
// (cp932, line breaks as CR LF); trace lines reach its default channel from any thread, so one
// lock guards every channel operation.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "debug/plugins/toolconnection.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/shellapi/debugplugin.h"
#include "foundation/shellapi/endstores.h"
#include "foundation/shellapi/outputlog.h"

namespace dplogviewer {

inline constexpr uint32_t kOpened = 0x600;
inline constexpr uint32_t kClosed = 0x601;
inline constexpr uint32_t kLog = 0x602;
inline constexpr uint32_t kClear = 0x603;

struct SLogChannel {
    std::string name;
    std::string saveName;
    std::string text;
};

class CDPLog final : public common::SuicideRefCounter<IOutputLog> {
public:
    CDPLog();
    // Saves every channel that has a save name, in index order.
    ~CDPLog() override;

    int32_t AddChannel(const char* name) override;
    void Write(int32_t channel, const char* text) override;
    void Clear(int32_t channel) override;
    bool SaveToFile(int32_t channel, const char* fileName) override;
    bool AppendSaveName(int32_t channel, const char* text) override;
    bool ClearSaveName(int32_t channel) override;
    void WriteDefault(const char* text) override;

    // The tool's payload: int32 count, then per channel its name and text, each NUL-ended.
    std::vector<uint8_t> MakeImage();
    // Tests.
    std::vector<SLogChannel> Channels();

private:
    bool Valid(int32_t channel) const { return channel >= 0 && static_cast<size_t>(channel) < m_channels.size(); }
    bool SaveLocked(int32_t channel, const std::string& fileName);
    bool SaveNamedChannels();

    std::mutex m_lock;
    std::vector<SLogChannel> m_channels;
    int32_t m_default = 0;
    std::string m_logFolder;      // worked out at the first save
    endstore::CEntry m_endStore;  // every end saves the named channels too; last, so it leaves first
};

// LF becomes CR LF, then CR CR becomes CR (stepping over two-byte characters).
std::string NormaliseLineBreaks(const char* text);

class CDPLogViewer final : public common::SuicideRefCounter<IPellamDebugPlugin> {
public:
    explicit CDPLogViewer(std::uintptr_t mainWindow);

    bool Init() override { return true; }
    bool IsOpen() override { return m_tool.IsOpen(); }
    bool Open() override;
    bool Close() override { return m_tool.Close(); }
    const char* GetMenuName() override { return m_menuName.c_str(); }
    // The sink, while "DP/DPLogViewer.exe" is a file at the moment of the question.
    void* GetInterface(const common::GUID& iid) override;
    // The frames of its own tool only: the announcement from the link Open started, the rest from
    // the announced link.
    void OnMessage(std::uintptr_t window, uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

    CDPLog* Log() { return m_log.Get(); }

private:
    debugplugins::CToolConnection m_tool;
    common::CInterfacePtr<CDPLog> m_log;
    std::string m_menuName;
};

}  // namespace dplogviewer
