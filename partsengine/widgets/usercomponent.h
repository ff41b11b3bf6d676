// The user component (widget kind 15): a part a game defines itself out of ordinary child parts.
// It carries a name the game chooses and string data by key, draws nothing and measures as its
// first child.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "exfile/exreaderwrap.h"
#include "foundation/fileimage/fileimage.h"
#include "partsengine/widgets/guiview.h"

namespace partsengine {

inline constexpr int32_t kViewKindUserComponent = 15;

class CGUIUserComponentModel {
public:
    void SetName(const std::string& name) { m_name = name; }
    const std::string& GetName() const { return m_name; }
    void SetData(const std::string& key, const std::string& value) { m_data[key] = value; }
    // "" for a key never set.
    std::string GetData(const std::string& key) const;
    // Kept in ascending key order, so a record written, read and written again is the same bytes.
    const std::map<std::string, std::string>& GetAllData() const { return m_data; }

    bool SaveImage(fileimage::CFileImageMaker& out) const;
    // The pair count is read one pair at a time against the bytes left, never used to reserve; a
    // count of 0 or below is an empty map.
    bool LoadImage(fileimage::CFileImageAnalyser& in);
    // The name and the data escaped alike; no "データ" line without data.
    bool WriteText(const std::string& prefix, std::string& output) const;
    // A "データ" array of an odd length is refused (the name read stays, the data are empty); a key
    // given twice keeps its first value.
    bool ReadEX(const common::CEXTreeReader& reader);

private:
    std::string m_name;
    std::map<std::string, std::string> m_data;
};

class CGUIUserComponentView final : public common::SuicideRefCounter<CGUIView> {
public:
    CGUIUserComponentView(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component);

    int32_t GetStateType(int32_t) override { return kViewKindUserComponent; }
    int32_t GetType() override { return kViewKindUserComponent; }
    // The first child takes over the part's origin mode.
    void Update(int32_t elapsed, CDrawState* state, int32_t widthChange, int32_t heightChange) override;
    // The first child's size in state 1; 200 x 200 without one.
    void GetSize(int32_t* width, int32_t* height, int32_t state) override;
    bool SaveImage(fileimage::CFileImageMaker& out) override { return m_model.SaveImage(out); }
    bool WriteText(const std::string& prefix, std::string& output, const IActivityContext*) override {
        return m_model.WriteText(prefix, output);
    }
    bool LoadImage(int32_t, fileimage::CFileImageAnalyser& in) override { return m_model.LoadImage(in); }
    bool ReadEX(int32_t, int32_t, const common::CEXTreeReader& reader, const IActivityContext*) override {
        return m_model.ReadEX(reader);
    }
    // Sent on with the view as the sender.
    void NotifyEvent(IEventSender* sender, const IEventArgs* args) override;

    CGUIUserComponentModel& GetModel() { return m_model; }

private:
    CGUIComponent* GetFirstChild() const;

    CGUIUserComponentModel m_model;
    bool m_sizing = false;
};

}  // namespace partsengine
