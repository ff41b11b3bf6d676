/*
 * Turns a tree of named filter entries into a chain of filter objects. BuildChain lists a tree's
 * children and passes them to Create, which finds the maker for the entry's kind; makers of
 * compound filters call SubChain, which leads back to BuildChain for the nested entries. One
 * CFilterBuilder serves a whole set, so the nesting depth, the filter count and the delay-line
 * budget are shared by all its levels. An entry that is refused is left out and the rest of the
 * chain is still built.
 */
#include "sound/data/filterfactory.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "exfile/exdata.h"
#include "exfile/exreaderwrap.h"
#include "exfile/mainexfile.h"
#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/formatconstants.h"
#include "foundation/common/trace.h"
#include "sound/filters/biquad.h"
#include "sound/filters/delays.h"
#include "sound/filters/dynamics.h"
#include "sound/filters/pitch.h"
#include "sound/filters/reverb.h"

namespace fenno {
namespace {

using FilterPtr = common::CInterfacePtr<IFilterProcess>;

// One set being built: the format, how deep the sub-chains are, and what is left of the set's
// delay-line budget.
class CFilterBuilder {
public:
    // The format is held as a plain pointer and read whenever a maker asks for the rate or the
    // bits, so it must outlive the builder.
    explicit CFilterBuilder(IWaveFormat* format) : m_format(format) {}

    FilterChain BuildChain(IEXTreeReader* tree);
    FilterPtr Create(IEXTreeReader* tree);

    // The sub-chain under `key`; empty past the nesting limit.
    FilterChain SubChain(IEXTreeReader* tree, const char* key) {
        // Makers and BuildChain call each other, so this check is what bounds the recursion when
        // the data nests deeply. The depth is raised just around the call, which puts sibling
        // sub-chains such as "pitch1" and "pitch2" at the same level.
        if (m_depth >= formatconst::kSoundFilterMaxNesting) return {};
        ++m_depth;
        FilterChain chain = BuildChain(tree->GetTree(key));
        --m_depth;
        return chain;
    }
    int32_t Rate() const { return m_format->GetSamplesPerSec(); }
    int32_t Bits() const { return m_format->GetBitsPerSample(); }
    // ms × rate / 1000, in the int range.
    int32_t Frames(int32_t ms) const {
        // The product needs 64 bits: 100000 ms at 44100 Hz is 4410000000 before the division, past
        // the int range, and 4410000 frames after it. A negative time becomes 0.
        const int64_t frames = static_cast<int64_t>(ms) * Rate() / 1000;
        return static_cast<int32_t>(std::clamp<int64_t>(frames, 0, INT32_MAX));
    }
    int32_t DelayFrames(int32_t ms) const { return std::min(Frames(ms), formatconst::kSoundFilterMaxDelayFrames); }
    // The first taps of an int array of milliseconds, as delays.
    std::vector<int32_t> Taps(IEXTreeReader* tree, const char* key) const {
        common::CEXArrayReader array(tree->GetArray(key));
        // Taps past the limit are dropped from the end, and the ones kept stay in the order of the
        // array.
        const int32_t count = std::min(array.GetSize(), formatconst::kSoundFilterMaxTaps);
        std::vector<int32_t> taps;
        for (int32_t i = 0; i < count; ++i) taps.push_back(DelayFrames(array.GetInt(i, 0)));
        return taps;
    }
    // Takes `frames` of delay line from the set's budget; false (and one trace line per set)
    // when they do not fit.
    bool Reserve(int64_t frames, const std::string& kind) {
        // A refused request takes nothing, so a later, smaller filter can still fit. With 100
        // frames left, 150 is refused, and 60 after it is granted and leaves 40.
        if (frames <= m_budget) {
            m_budget -= frames;
            return true;
        }
        if (!m_traced) {
            common::TraceOutput(common::Cp932("音声加工フィルタ【 ") + kind +
                                common::Cp932(" 】\n遅延の合計が上限を超えるため使いません\n"));
            m_traced = true;
        }
        return false;
    }
    // One more filter for the set; false (and one trace line per set) past the cap.
    bool Count() {
        // Counts filters at every nesting level of the set. It runs before the maker, so a filter
        // that Reserve then turns down has still used up one place.
        if (m_made < formatconst::kSoundFilterMaxFilters) {
            ++m_made;
            return true;
        }
        if (!m_countTraced) {
            common::TraceOutput(common::Cp932(
                common::FormatString("音声加工フィルタ\nフィルタの数が上限【%d】を超えるため残りを使いません\n",
                                     formatconst::kSoundFilterMaxFilters)));
            // BuildChain reads this flag too, as the sign that the cap has been reported and its
            // loop may stop.
            m_countTraced = true;
        }
        return false;
    }

private:
    IWaveFormat* m_format;
    int32_t m_depth = 0;
    int64_t m_budget = formatconst::kSoundFilterMaxSetDelayFrames;
    bool m_traced = false;
    int32_t m_made = 0;
    bool m_countTraced = false;
};

using Maker = FilterPtr (*)(IEXTreeReader* tree, CFilterBuilder& b, const std::string& kind);

template <class T, class... Args>
FilterPtr Make(Args&&... args) {
    return FilterPtr(new T(std::forward<Args>(args)...));
}

float Float(IEXTreeReader* tree, const char* key, float defaultValue) { return tree->GetFloat(key, defaultValue); }
int32_t Int(IEXTreeReader* tree, const char* key, int32_t defaultValue) { return tree->GetInt(key, defaultValue); }

// A comb is charged twice its delay, so 882 frames cost 1764. The result is 64-bit so that the
// doubling and the sums over many taps cannot overflow.
int64_t CombFrames(int32_t delay) { return 2 * static_cast<int64_t>(delay); }

FilterPtr MakeLowPass(IEXTreeReader* t, CFilterBuilder& b, const std::string&) {
    return Make<CLowPassFilterProcess>(Float(t, "freq", 0), Float(t, "qFactor", 0), b.Rate());
}
FilterPtr MakeHighPass(IEXTreeReader* t, CFilterBuilder& b, const std::string&) {
    return Make<CHighPassFilterProcess>(Float(t, "freq", 0), Float(t, "qFactor", 0), b.Rate());
}
FilterPtr MakeBandPass(IEXTreeReader* t, CFilterBuilder& b, const std::string&) {
    return Make<CBandPassFilterProcess>(Float(t, "freq", 0), Float(t, "bandwidth", 0), b.Rate());
}
FilterPtr MakeEqualizer(IEXTreeReader* t, CFilterBuilder& b, const std::string&) {
    return Make<CEqualizerProcess>(Float(t, "freq", 0), Float(t, "qFactor", 0), Float(t, "ratio", 1.0f), b.Rate());
}
FilterPtr MakeAllPass(IEXTreeReader* t, CFilterBuilder& b, const std::string& kind) {
    // The delay is at least one frame, even when delayTime is missing, zero or negative.
    const int32_t delay = std::max(b.DelayFrames(Int(t, "delayTime", 0)), 1);
    // The charge is four rings of the capacity RingCapacity gives for this delay, not the delay
    // itself. An empty result makes BuildChain leave the entry out.
    if (!b.Reserve(4 * static_cast<int64_t>(RingCapacity(delay)), kind)) return {};
    return Make<CAllPassFilterProcess>(delay, Float(t, "a", 0));
}
FilterPtr MakeComb(IEXTreeReader* t, CFilterBuilder& b, const std::string& kind) {
    const int32_t delay = b.DelayFrames(Int(t, "delayTime", 0));
    if (!b.Reserve(CombFrames(delay), kind)) return {};
    return Make<CCombFilterProcess>(delay, Float(t, "inputRatio", 1.0f), Float(t, "feedbackRatio", 0));
}
FilterPtr MakeMultiComb(IEXTreeReader* t, CFilterBuilder& b, const std::string& kind) {
    const std::vector<int32_t> left = b.Taps(t, "tapL"), right = b.Taps(t, "tapR");
    int64_t frames = 0;
    for (int32_t tap : left) frames += CombFrames(tap);
    for (int32_t tap : right) frames += CombFrames(tap);
    // The taps of both sides are reserved as one sum, so the filter is made with all of them or
    // not at all.
    if (!b.Reserve(frames, kind)) return {};
    return Make<CMultiCombFilterProcess>(left, right, Float(t, "inputRatio", 1.0f), Float(t, "feedbackRatio", 0));
}
FilterPtr MakeMultiTap(IEXTreeReader* t, CFilterBuilder& b, const std::string& kind) {
    const std::vector<int32_t> left = b.Taps(t, "tapL"), right = b.Taps(t, "tapR");
    const auto ring = [](const std::vector<int32_t>& taps) -> int64_t {
        // A side is charged for one ring reaching its last tap, not for the sum of its taps: 882
        // and 1764 ask for RingCapacity(1765). A side without taps still counts as
        // RingCapacity(1).
        return RingCapacity(taps.empty() ? 1 : taps.back() + 1);
    };
    if (!b.Reserve(ring(left) + ring(right), kind)) return {};
    return Make<CMultiTapDelayProcess>(left, right, Float(t, "inputRatio", 1.0f), Float(t, "delaySignalRatio", 0));
}
FilterPtr MakeReverb(IEXTreeReader* t, CFilterBuilder& b, const std::string&) {
    // The sub-chains are built in statements of their own because C++ leaves the order of function
    // arguments open. Both draw on the same budget and filter count, so the early reflections must
    // come first every time for the same data to give the same filters.
    FilterChain early = b.SubChain(t, "earlyReflection");
    FilterChain reverb = b.SubChain(t, "reverb");
    return Make<CReverbProcess>(std::move(early), std::move(reverb), Float(t, "reverbSignalRatio", 0),
                                b.DelayFrames(Int(t, "preDelay", 0)));
}
FilterPtr MakeReverbNoER(IEXTreeReader* t, CFilterBuilder& b, const std::string&) {
    return Make<CReverbNoERProcess>(b.SubChain(t, "reverb"), Float(t, "reverbSignalRatio", 0),
                                    b.DelayFrames(Int(t, "preDelay", 0)));
}
FilterPtr MakeGain(IEXTreeReader* t, CFilterBuilder&, const std::string&) {
    return Make<CGainProcess>(Float(t, "ratio", 1.0f));
}
FilterPtr MakeLimit(IEXTreeReader* t, CFilterBuilder& b, const std::string&) {
    // The return time uses Frames, not DelayFrames, so the int range is its upper bound and it
    // takes nothing from the delay budget.
    return Make<CLimitProcess>(Float(t, "ratio", 1.0f), b.Frames(Int(t, "returnTime", 0)), b.Bits());
}
FilterPtr MakeClip(IEXTreeReader* t, CFilterBuilder& b, const std::string&) {
    return Make<CClipProcess>(Float(t, "ratio", 1.0f), b.Bits());
}
FilterPtr MakePitchShift(IEXTreeReader* t, CFilterBuilder&, const std::string&) {
    return Make<CPitchShiftProcess>(Float(t, "stretch", 0.5f), Int(t, "windowWidth", 2048), Int(t, "fadeWidth", 1024));
}
FilterPtr MakePitch(IEXTreeReader* t, CFilterBuilder& b, const std::string&) {
    // The clip ratio is the first clip entry's: the clip chain is skipped when it is 1.
    float clipRatio = 1.0f;
    common::CEXTreeReader clip(t->GetTree("clip"));
    // With no "clip" tree, or an empty one, the ratio stays 1.
    if (clip.Get() && clip.Get()->CountTrees() > 0)
        clipRatio = common::CEXTreeReader(clip.GetTree(clip.GetTreeName(0))).GetFloat("ratio", 1.0f);
    // The pitch shift is built before the clip chain, so it has first claim on what is left of the
    // set's limits.
    FilterChain shift = b.SubChain(t, "pitchShift");
    FilterChain clipChain = b.SubChain(t, "clip");
    return Make<CPitchProcess>(std::move(shift), std::move(clipChain), Float(t, "ratio", 0.5f), clipRatio);
}
FilterPtr MakePitchDual(IEXTreeReader* t, CFilterBuilder& b, const std::string&) {
    // As in MakeReverb, separate statements fix which sub-chain draws on the shared limits first.
    FilterChain first = b.SubChain(t, "pitch1");
    FilterChain second = b.SubChain(t, "pitch2");
    return Make<CPitchDualProcess>(std::move(first), std::move(second), Float(t, "ratio", 0), Float(t, "ratio1", 0),
                                   Float(t, "ratio2", 0));
}
FilterPtr MakeSpeed(IEXTreeReader* t, CFilterBuilder&, const std::string&) {
    return Make<CSpeedProcess>(Float(t, "ratio", 1.0f));
}
FilterPtr MakeTimeStretch(IEXTreeReader* t, CFilterBuilder&, const std::string&) {
    return Make<CTimeStretchProcess>(Float(t, "ratio", 1.0f), Int(t, "windowWidth", 2048), Int(t, "fadeWidth", 1024));
}

// The kinds by their cp932 names, made once.
const std::unordered_map<std::string, Maker>& Kinds() {
    // The initialiser of a function-local static runs once, even when several threads come here
    // together, and the map is const afterwards, so lookups need no lock.
    static const std::unordered_map<std::string, Maker> kinds = [] {
        const std::pair<const char*, Maker> utf8[] = {
            {"ローパスフィルタ", MakeLowPass},
            {"ハイパスフィルタ", MakeHighPass},
            {"バンドパスフィルタ", MakeBandPass},
            {"イコライザ", MakeEqualizer},
            {"オールパスフィルタ", MakeAllPass},
            {"コムフィルタ", MakeComb},
            {"マルチコムフィルタ", MakeMultiComb},
            {"マルチタップディレイ", MakeMultiTap},
            {"リバーブ", MakeReverb},
            {"リバーブ（軽量）", MakeReverbNoER},
            {"ゲイン", MakeGain},
            {"リミット", MakeLimit},
            {"クリップ", MakeClip},
            {"ピッチシフト", MakePitchShift},
            {"ピッチ", MakePitch},
            {"ピッチデュアル", MakePitchDual},
            {"スピード", MakeSpeed},
            {"タイムストレッチ", MakeTimeStretch},
        };
        std::unordered_map<std::string, Maker> map;
        // The keys are converted because the lookup compares bytes with the kind read from the
        // data, which is cp932 while these literals are UTF-8.
        for (const auto& [name, maker] : utf8) map.emplace(common::Cp932(name), maker);
        return map;
    }();
    return kinds;
}

FilterChain CFilterBuilder::BuildChain(IEXTreeReader* tree) {
    FilterChain chain;
    // A missing sub-tree arrives here as null and simply gives an empty chain.
    if (!tree) return chain;
    // The names in one pass: asking for the i-th name walks the children up to it, so a set of
    // many entries would take time quadratic in their number.
    std::vector<std::string> names;
    // This tree type can list its child names in one go; other readers are asked by index below.
    if (auto* node = dynamic_cast<exfile::CDefineDataTree*>(tree)) {
        names = node->ChildNames(false);
    } else {
        // The cap bounds the repeated walks over the children. It counts entries, so those of an
        // unknown kind use it up as well.
        const int32_t count = std::min(tree->CountTrees(), formatconst::kSoundFilterMaxFilters);
        for (int32_t i = 0; i < count; ++i) {
            common::CStringWrapper name;
            if (tree->GetTreeName(&name, i)) names.push_back(name.Text());
        }
    }
    for (const std::string& name : names) {
        // The cap alone does not end the loop: the next entry of a known kind must still reach
        // Count, which writes the trace line. After that nothing more can be made, and the
        // remaining names are skipped.
        if (m_made >= formatconst::kSoundFilterMaxFilters && m_countTraced) break;
        FilterPtr filter = Create(tree->GetTree(name.c_str()));
        if (filter.IsValid()) chain.push_back(std::move(filter));
    }
    return chain;
}

FilterPtr CFilterBuilder::Create(IEXTreeReader* tree) {
    if (!tree) return {};
    static const std::string kKindKey = common::Cp932("種類");
    const std::string kind = common::CEXTreeReader(tree).GetString(kKindKey, std::string());
    const auto found = Kinds().find(kind);
    // The kind is checked before Count is called, so unknown or empty kinds do not use up the
    // set's filters.
    if (found == Kinds().end() || !Count()) return {};
    return found->second(tree, *this, kind);
}

}  // namespace

FilterChain BuildFilterChain(IEXTreeReader* tree, IWaveFormat* format) {
    if (!tree || !format) return {};
    // A new builder for each call means that every set starts with the full budget and count, and
    // with its trace lines not yet written.
    CFilterBuilder builder(format);
    return builder.BuildChain(tree);
}

common::CInterfacePtr<IFilterProcess> CreateFilterProcess(IEXTreeReader* tree, IWaveFormat* format) {
    if (!tree || !format) return {};
    // The single entry may hold sub-chains of its own, and these share this builder's limits.
    CFilterBuilder builder(format);
    return builder.Create(tree);
}

FilterChain BuildNamedFilterChain(const std::string& filterSetName, IWaveFormat* format) {
    // The list stays held while its trees are read: they belong to it.
    const common::CInterfacePtr<IEXReaderList> list = mainexfile::GetEXReaderList();
    IEXTreeReader* root = GetEXTreeFace(list.Get());
    if (!root) return {};
    static const std::string kSets = common::Cp932("Ｅ＿音声加工.");
    // The set is looked up by a path, the prefix with its dot followed by the name, so the name
    // must be cp932 like the prefix. When no tree is found, BuildFilterChain returns an empty
    // chain.
    return BuildFilterChain(root->GetTree((kSets + filterSetName).c_str()), format);
}

}  // namespace fenno
