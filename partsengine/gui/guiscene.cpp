#include "partsengine/gui/guiscene.h"

#include "partsengine/sprites/loadbudget.h"

namespace partsengine {

CGUIScene::CGUIScene(SPartsServices* services) : m_stack(&m_messages, services) {}

CGUIScene::~CGUIScene() {
    m_stack.Reset();
    m_messages.Clear();
}

void CGUIScene::SetPartTags(int32_t number, int32_t tagA, int32_t tagB) {
    const auto part = m_stack.GetOrCreateComponent(number);
    if (!part) return;
    part->GetModel().tagA = tagA;
    part->GetModel().tagB = tagB;
}

int32_t CGUIScene::GetPartTagA(int32_t number) const {
    const auto part = m_stack.FindComponent(number);
    return part ? part->GetModel().tagA : -1;
}

bool CGUIScene::SaveTree(int32_t number, fileimage::CFileImageMaker& out) {
    const auto part = m_stack.GetOrCreateComponent(number);
    return part && part->SaveImage(out);
}

bool CGUIScene::LoadTree(int32_t number, int32_t dataVersion, fileimage::CFileImageAnalyser& in) {
    const CPartsImageLoad budget;
    const auto part = m_stack.GetOrCreateComponent(number);
    if (!part) return false;
    // The saved part's parent is not this part's: only its old parent lists it. The listed
    // children are attached as a full load's rebuild attaches them, so none is listed twice.
    const int32_t parent = part->GetModel().parent;
    const bool read = part->LoadImage(dataVersion, in);
    part->GetModel().parent = parent;
    part->RebuildChildLinks();
    return read;
}

void CGUIScene::Update(const SLayerFrame& frame) {
    m_stack.Update(frame);
    m_messages.AppendDeferred();
}

}  // namespace partsengine
