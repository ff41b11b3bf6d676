// The recording engine with off-screen targets and viewports: render targets, viewports, clears,
// rasteriser states, the filter shaders and the converted sprite shader all go into its call log
// with their arguments, so that a frame's whole order of work can be compared. A format can be
// refused:
// reported as unsupported, or failing when made.
#pragma once

#include <string>

#include "foundation/common/format.h"
#include "tests/plovengine/recordingengine.h"

namespace plovtest {

// Keeps a size and a created flag but no pixels. Calls are written through a pointer to the
// engine's log, so that list must outlive the target.
class CRecordingTarget : public common::SuicideRefCounter<IRenderTexture> {
public:
    CRecordingTarget(std::string name, std::vector<std::string>* calls, int32_t refusedFormat)
        : m_name(std::move(name)), m_calls(calls), m_refusedFormat(refusedFormat) {}
    bool CreateFromSurface(ISurface*, bool) override { return false; }
    // Only the flag is reset: the last size stays readable, and nothing is logged.
    void Clear() override { m_created = false; }
    bool IsCreated() override { return m_created; }
    bool HasColour() override { return true; }
    bool HasAlpha() override { return true; }
    int32_t GetWidth() override { return m_width; }
    int32_t GetHeight() override { return m_height; }
    int32_t GetWidth2() override { return m_width; }
    int32_t GetHeight2() override { return m_height; }
    // The unnamed third argument is left out of the log, so two binds that differ only in it
    // compare equal.
    bool SetToSlot(uint32_t slot, uint32_t filter, int32_t, bool clamp) override {
        return Log(common::FormatString("bind %s %u %u %d", m_name.c_str(), slot, filter, clamp ? 1 : 0));
    }
    // Logged before the format is checked, so a refused attempt appears in the log as well. On
    // refusal the size and the created flag keep their earlier values.
    bool Create(int32_t width, int32_t height, int32_t, int32_t format, int32_t multisample, int32_t option) override {
        Log(common::FormatString("make %s %dx%d format %d ms %d option %d", m_name.c_str(), width, height, format,
                                 multisample, option));
        if (format == m_refusedFormat) return false;
        m_width = width;
        m_height = height;
        return m_created = true;
    }
    // Begin and End do not look at the created flag; a target that was never made logs them just
    // the same.
    bool Begin() override { return Log("begin " + m_name); }
    bool End() override { return Log("end " + m_name); }
    bool Unbind(uint32_t slot) override { return Log(common::FormatString("unbind %s %u", m_name.c_str(), slot)); }
    bool CopyToSurface(ISurface*) override { return false; }

private:
    // Returns true so that a recorded call can log and report success in one statement.
    bool Log(std::string call) {
        m_calls->push_back(std::move(call));
        return true;
    }
    std::string m_name;
    std::vector<std::string>* m_calls;
    // Copied when the target is constructed: changing the engine's failingFormat later affects
    // only targets created afterwards.
    int32_t m_refusedFormat;
    int32_t m_width = 0, m_height = 0;
    bool m_created = false;
};

class CRecordingViewport : public common::SuicideRefCounter<IViewport> {
public:
    explicit CRecordingViewport(std::vector<std::string>* calls) : m_calls(calls) {}
    bool Apply() override {
        // The rectangle is written when it is applied, not when it is set, so of several Set calls
        // before an Apply only the last one shows.
        m_calls->push_back(common::FormatString("viewport %d %d %d %d", m_x, m_y, m_width, m_height));
        return true;
    }
    bool Restore() override {
        m_calls->push_back("viewport restore");
        return true;
    }
    int32_t GetLeft() override { return m_x; }
    int32_t GetTop() override { return m_y; }
    int32_t GetWidth() override { return m_width; }
    int32_t GetHeight() override { return m_height; }
    float GetMinDepth() override { return 0.0f; }
    float GetMaxDepth() override { return 1.0f; }
    // The depth range is dropped; the getters answer 0 and 1 whatever is passed here.
    void Set(int32_t x, int32_t y, int32_t width, int32_t height, float, float) override {
        m_x = x, m_y = y, m_width = width, m_height = height;
    }

private:
    std::vector<std::string>* m_calls;
    int32_t m_x = 0, m_y = 0, m_width = 0, m_height = 0;
};

// Targets and viewports write to the engine's own list, which puts their calls in one sequence
// with the clears, states and shaders.
class CTargetEngine : public CRecordingEngine {
public:
    IRenderTexture* CreateRenderTarget() override {
        // Names follow creation order, starting at "rt1", because the counter is raised before
        // use. A target keeps its number even if making it fails later.
        return new CRecordingTarget("rt" + std::to_string(++targetCount), &calls, failingFormat);
    }
    IViewport* CreateViewport() override { return new CRecordingViewport(&calls); }
    bool ClearWithDepth(uint32_t colour, float depth) override {
        // Depth is rounded to one decimal, so 0.96 and 1 both read "1.0". The colour is padded to
        // eight hex digits: 0xff reads "000000ff".
        return Log(common::FormatString("clear %08x %.1f", colour, static_cast<double>(depth)));
    }
    // Queries are not logged. With both format fields left at 0, format 0 itself is unsupported
    // and fails when made.
    bool SupportsTargetFormat(int32_t format) override { return format != unsupportedFormat; }
    bool SetRasterizerState(uint32_t index) override { return Log(common::FormatString("raster %u", index)); }
    bool SetModelShader(IRenderParam* render, IDrawParam* draw, IShaderParam* shader) override {
        // Only shadow map passes are handled here; others go to the base engine. A caster's
        // parameters are copied into setups, as the log line carries none of them.
        if (!shader->IsShadowMapPass()) return CRecordingEngine::SetModelShader(render, draw, shader);
        setups.push_back({graphengine::CShaderParam(*shader, 0), CopyDrawParam(*draw)});
        return Log("caster setup");
    }
    bool SetBlurShader(int32_t a, bool b, int32_t taps, bool across, int32_t w, int32_t h) override {
        // For example, (1, true, 5, true, 640, 360) gives "blur 1 1 taps 5 across 640x360"; false
        // for across gives "down".
        return Log(
            common::FormatString("blur %d %d taps %d %s %dx%d", a, b ? 1 : 0, taps, across ? "across" : "down", w, h));
    }
    bool SetDepthOfFieldShader(float p1, float p2, float p3, float p4, float w, float h) override {
        // %g keeps six significant digits and drops trailing zeros, so 0.1f reads "0.1" and a
        // width of 1280.0f reads "1280".
        return Log(common::FormatString("depth of field %g %g %g %g %gx%g", static_cast<double>(p1),
                                        static_cast<double>(p2), static_cast<double>(p3), static_cast<double>(p4),
                                        static_cast<double>(w), static_cast<double>(h)));
    }
    bool SetAmbientOcclusionShader(int32_t width, int32_t height, float fov, float k1, float k2, float k3, float turns,
                                   float from, float to, float start, float end, int32_t w, int32_t h) override {
        // The first bar falls between k2 and k3: fov, k1 and k2 stand before it, k3 and the five
        // values from turns to end after it.
        return Log(common::FormatString("occlusion %dx%d %g %g %g | %g %g %g %g %g %g | %dx%d", width, height,
                                        static_cast<double>(fov), static_cast<double>(k1), static_cast<double>(k2),
                                        static_cast<double>(k3), static_cast<double>(turns), static_cast<double>(from),
                                        static_cast<double>(to), static_cast<double>(start), static_cast<double>(end),
                                        w, h));
    }
    bool SetConvertedSpriteShader(bool a, bool b, bool c, bool d, bool e, uint32_t colour) override {
        return Log(common::FormatString("sprite shader %d %d %d %d %d %08x", a, b, c, d, e, colour));
    }
    bool ResetShaderBuilder() override {
        // The base engine resets first and its result is ignored; "flush" then marks the place in
        // the frame's order.
        CRecordingEngine::ResetShaderBuilder();
        return Log("flush");
    }

    // Targets of this format cannot be made; this one is reported as unsupported.
    int32_t failingFormat = 0, unsupportedFormat = 0;
    // Only ever raised, so it counts all targets created, including released ones.
    int32_t targetCount = 0;
};

}  // namespace plovtest
