/*
 * Packs surfaces into square pages by cutting rectangles, then draws each page into a surface of
 * its own. Pack sorts the surfaces and offers each one to the open pages in turn; a page passes it
 * to its tree, where Insert looks for a free leaf and Place cuts that leaf to size. Rendering
 * starts only once every surface has a place, because the used extent of a page is not known
 * before. Find and Places read positions back from the same trees. Tree walks keep their own
 * stack, since depth grows with the number of surfaces.
 */
#include "partsengine/construction/surfacepack.h"

#include <algorithm>

namespace partsengine {

namespace {

// Every node of a tree, parents before children, first child before second.
template <class Node, class Fn>
void Walk(Node* root, Fn fn) {
    // The second child is pushed before the first, so the first is popped first. Places relies on
    // this order matching that of FindPosition.
    std::vector<Node*> stack;
    if (root) stack.push_back(root);
    while (!stack.empty()) {
        Node* node = stack.back();
        stack.pop_back();
        fn(*node);
        if (node->children[1]) stack.push_back(node->children[1].get());
        if (node->children[0]) stack.push_back(node->children[0].get());
    }
}

// The sort key of Pack: a 10 x 80 surface ranks with an 80 x 80 one.
int32_t LargerSide(ISurface* s) { return std::max(s->GetWidth(), s->GetHeight()); }

}  // namespace

CSurfacePackNode::~CSurfacePackNode() {
    std::vector<std::unique_ptr<CSurfacePackNode>> pending;
    for (auto& child : children)
        if (child) pending.push_back(std::move(child));
    while (!pending.empty()) {
        std::unique_ptr<CSurfacePackNode> node = std::move(pending.back());
        pending.pop_back();
        // The children are moved out before the node goes out of scope, so its own destructor
        // finds none and the calls do not nest with the depth of the tree.
        for (auto& child : node->children)
            if (child) pending.push_back(std::move(child));
    }
}

bool CSurfacePackNode::Insert(ISurface* s) {
    // The 2 is the border, one pixel on each side. The sums are 64 bits wide so that a side near
    // the int32 limit cannot wrap and seem to fit.
    const int64_t w = int64_t{s->GetWidth()} + 2, h = int64_t{s->GetHeight()} + 2;
    std::vector<CSurfacePackNode*> stack{this};
    while (!stack.empty()) {
        CSurfacePackNode* node = stack.back();
        stack.pop_back();
        // A split node that is too small rules out its whole subtree, as its children are cut from
        // its rectangle.
        if (node->IsOccupied() || node->rect.size.width < w || node->rect.size.height < h) continue;
        if (!node->IsSplit()) {
            node->Place(s);
            return true;
        }
        stack.push_back(node->children[1].get());
        stack.push_back(node->children[0].get());
    }
    return false;
}

void CSurfacePackNode::Place(ISurface* s) {
    // Insert has checked that the surface and its border fit.
    const int32_t w = s->GetWidth() + 2, h = s->GetHeight() + 2;
    CSurfacePackNode* node = this;
    // Ends after at most two cuts: the first makes one side exact, the second the other. A 30 x 20
    // surface needs 32 x 22; in a free 256 x 256 leaf 224 columns and 234 rows are left over, so a
    // 256 x 22 strip is cut first, then 32 x 22 from its left. The rest, 256 x 234 and 224 x 22,
    // stays as free leaves.
    for (;;) {
        const common::CRect r = node->rect;
        if (w == r.size.width && h == r.size.height) {
            node->surface.SetInterface(s);
            node->placed = s;
            return;
        }
        const int32_t x = r.position.x, y = r.position.y;
        if (r.size.height - h < r.size.width - w) {
            node->children[0] = std::make_unique<CSurfacePackNode>(common::CRect(x, y, w, r.size.height));
            node->children[1] =
                std::make_unique<CSurfacePackNode>(common::CRect(x + w, y, r.size.width - w, r.size.height));
        } else {
            node->children[0] = std::make_unique<CSurfacePackNode>(common::CRect(x, y, r.size.width, h));
            node->children[1] =
                std::make_unique<CSurfacePackNode>(common::CRect(x, y + h, r.size.width, r.size.height - h));
        }
        node = node->children[0].get();
    }
}

bool CSurfacePackNode::FindPosition(ISurface* s, common::CPoint& out) const {
    bool found = false;
    std::vector<const CSurfacePackNode*> stack{this};
    while (!stack.empty() && !found) {
        const CSurfacePackNode* node = stack.back();
        stack.pop_back();
        if (node->placed == s) {
            // The rectangle includes the border, so a leaf at (32, 0) gives (33, 1).
            out = common::CPoint(node->rect.position.x + 1, node->rect.position.y + 1);
            found = true;
        }
        if (node->children[1]) stack.push_back(node->children[1].get());
        if (node->children[0]) stack.push_back(node->children[0].get());
    }
    return found;
}

// The first surface placed decides the page's kind; from then on a surface of the other kind is
// refused without a search.
bool CSurfacePackPage::Insert(ISurface* s) {
    if (root) return hasAlpha == s->HasAlpha() && root->Insert(s);
    root = std::make_unique<CSurfacePackNode>(common::CRect(0, 0, size, size));
    if (root->Insert(s)) {
        hasAlpha = s->HasAlpha();
        return true;
    }
    // Dropping the tree leaves the page as new, so the next surface can still decide its kind.
    root.reset();
    return false;
}

bool CSurfacePackPage::Render(ISurfaceFactory* factory, IGraph* graph) {
    pageSurface.Reset();
    if (!root || (!root->IsSplit() && !root->IsOccupied())) return true;
    // Only occupied leaves count, and pages start at (0, 0), so the furthest right and bottom
    // edges are the size. Leaves of 32 x 22 at (0, 0) and (32, 0) give 64 x 22.
    int32_t width = 0, height = 0;
    Walk(root.get(), [&](const CSurfacePackNode& node) {
        if (!node.IsOccupied()) return;
        width = std::max(width, node.rect.position.x + node.rect.size.width);
        height = std::max(height, node.rect.position.y + node.rect.size.height);
    });
    root->rect.size = common::CSize(width, height);
    if (!factory) return false;
    pageSurface.Attach(hasAlpha ? factory->CreateSurface(width, height, 32)
                                : factory->CreateColourSurface(width, height, 32));
    if (!pageSurface.IsValid()) return false;
    // Without a graph the page surface is made at its full size but nothing is copied into it.
    if (!graph) return true;
    ISurface* page = pageSurface.Get();
    Walk(root.get(), [&](const CSurfacePackNode& node) {
        ISurface* s = node.placed;
        if (!s) return;
        // A 30 x 20 surface in a leaf at (32, 0) fills columns 33 to 62 and rows 1 to 20; its
        // border takes columns 32 and 63 and rows 0 and 21.
        const int32_t x = node.rect.position.x, y = node.rect.position.y;
        const int32_t a = s->GetWidth(), b = s->GetHeight();
        // The pixels, then a border repeating the outermost ones: edges, then corners.
        graph->CopyRect(page, x + 1, y + 1, s, 0, 0, a, b);
        graph->CopyRect(page, x + 1, y, s, 0, 0, a, 1);
        graph->CopyRect(page, x + 1, y + b + 1, s, 0, b - 1, a, 1);
        graph->CopyRect(page, x, y + 1, s, 0, 0, 1, b);
        graph->CopyRect(page, x + a + 1, y + 1, s, a - 1, 0, 1, b);
        graph->CopyRect(page, x, y, s, 0, 0, 1, 1);
        graph->CopyRect(page, x + a + 1, y, s, a - 1, 0, 1, 1);
        graph->CopyRect(page, x, y + b + 1, s, 0, b - 1, 1, 1);
        graph->CopyRect(page, x + a + 1, y + b + 1, s, a - 1, b - 1, 1, 1);
    });
    return true;
}

bool CSurfacePackList::Pack(const std::vector<ISurface*>& surfaces, ISurfaceFactory* factory, IGraph* graph) {
    std::vector<ISurface*> order;
    order.reserve(surfaces.size());
    for (ISurface* s : surfaces)
        if (s) order.push_back(s);
    // Large surfaces go first, while big leaves remain, and small ones fill what is left. The
    // stable sort keeps the caller's order among equals.
    std::stable_sort(order.begin(), order.end(),
                     [](ISurface* a, ISurface* b) { return LargerSide(a) > LargerSide(b); });
    for (ISurface* s : order) {
        bool placed = false;
        for (auto& page : m_pages)
            if ((placed = page->Insert(s))) break;
        if (placed) continue;
        auto page = std::make_unique<CSurfacePackPage>(m_pageSize);
        // A new page refuses only a surface that is too big with its border: a page size of 256
        // takes sides up to 254. The page is then not added and nothing is rendered.
        if (!page->Insert(s)) return false;
        m_pages.push_back(std::move(page));
    }
    for (auto& page : m_pages)
        if (!page->Render(factory, graph)) return false;
    return true;
}

const CSurfacePackPage* CSurfacePackList::Find(ISurface* s, common::CPoint& out) const {
    for (const auto& page : m_pages)
        if (page->root && page->root->FindPosition(s, out)) return page.get();
    return nullptr;
}

std::unordered_map<ISurface*, CSurfacePackList::SPlace> CSurfacePackList::Places() const {
    std::unordered_map<ISurface*, SPlace> out;
    for (const auto& page : m_pages)
        Walk(page->root.get(), [&](const CSurfacePackNode& node) {
            // A surface packed twice has two leaves; try_emplace keeps the first one met, which is
            // the one Find returns.
            if (ISurface* s = node.placed)
                out.try_emplace(s,
                                SPlace{page.get(), common::CPoint(node.rect.position.x + 1, node.rect.position.y + 1)});
        });
    return out;
}

}  // namespace partsengine
