// The transition kinds drawn with flat geometry: quads and triangles in view pixels, textured with
// the two pictures, copied or alpha-blended over the opaque black the transition clears to.
// Notation in the comments: W, H the size; t the progress; A the incoming picture (all of it at
// t = 1), B the outgoing one (all of it at t = 0).
#pragma once

#include <cstdint>

#include "graphengine/viewtrans/transitiontype.h"

namespace viewtrans {

// A fades in over B.
class CDXTransitionCrossFade final : public CDXTransitionType {
public:
    bool Init(IGraphEngine* engine, int32_t width, int32_t height) override;
    bool Draw(IGraphEngine* engine, IRenderTexture* incoming, IRenderTexture* outgoing, float progress) override;
    bool BlendsIncoming() const override { return true; }
    bool Fill(float progress) override;
};

// A comes in through a comb of 15 slats (widths 15 down to 1 on a 16-pixel pitch) followed by
// solid coverage: left to right, top to bottom, or both at once.
class CDXTransitionBlind : public CDXTransitionType {
public:
    bool Draw(IGraphEngine* engine, IRenderTexture* incoming, IRenderTexture* outgoing, float progress) override;

    // The comb's leading edge for an extent (W or H): int((extent + 224) t) rounded up to a
    // multiple of 16, less 224.
    static int32_t Edge(int32_t extent, float progress);

protected:
    // Columns (or rows) of the comb and the solid part for the edge c.
    void Columns(CVertexWriter2D& w, int32_t c) const;
    void Rows(CVertexWriter2D& w, int32_t c) const;
    // The column (row) slat k when it lies in the view.
    bool ColumnSlat(CVertexWriter2D& w, int32_t c, int32_t k) const;
    bool RowSlat(CVertexWriter2D& w, int32_t c, int32_t k) const;
    void SolidColumns(CVertexWriter2D& w, int32_t c) const;
    void SolidRows(CVertexWriter2D& w, int32_t c) const;
};

class CDXTransitionBlindLR final : public CDXTransitionBlind {
public:
    bool Init(IGraphEngine* engine, int32_t width, int32_t height) override;
    bool Fill(float progress) override;
};

class CDXTransitionBlindTB final : public CDXTransitionBlind {
public:
    bool Init(IGraphEngine* engine, int32_t width, int32_t height) override;
    bool Fill(float progress) override;
};

class CDXTransitionBlindTBLR final : public CDXTransitionBlind {
public:
    bool Init(IGraphEngine* engine, int32_t width, int32_t height) override;
    bool Fill(float progress) override;
};

// A wipe whose edge is a band of falling alpha, at most 254 pixels wide.
class CDXTransitionSoftWipe : public CDXTransitionType {
public:
    bool Init(IGraphEngine* engine, int32_t width, int32_t height) override;
    bool Draw(IGraphEngine* engine, IRenderTexture* incoming, IRenderTexture* outgoing, float progress) override;
    bool BlendsIncoming() const override { return true; }
    bool IsForward() const { return m_forward; }

    // The band for an extent: covered part c, band width b, alpha a0 at its near side and a1 at its
    // far side.
    struct SBand {
        int32_t s, c, b, a0, a1;
    };
    static SBand Band(int32_t extent, float progress);

protected:
    explicit CDXTransitionSoftWipe(bool forward) : m_forward(forward) {}
    bool m_forward;
};

// Left to right (forward) or right to left.
class CDXTransitionCrossFadeLR final : public CDXTransitionSoftWipe {
public:
    explicit CDXTransitionCrossFadeLR(bool forward) : CDXTransitionSoftWipe(forward) {}
    bool Fill(float progress) override;
};

// Top to bottom (forward) or bottom to top.
class CDXTransitionCrossFadeTB final : public CDXTransitionSoftWipe {
public:
    explicit CDXTransitionCrossFadeTB(bool forward) : CDXTransitionSoftWipe(forward) {}
    bool Fill(float progress) override;
};

// A pushes B aside: each picture squeezed whole into its part of the view.
class CDXTransitionStretchLR final : public CDXTransitionType {
public:
    explicit CDXTransitionStretchLR(bool fromRight) : m_fromRight(fromRight) {}
    bool Init(IGraphEngine* engine, int32_t width, int32_t height) override;
    bool Draw(IGraphEngine* engine, IRenderTexture* incoming, IRenderTexture* outgoing, float progress) override;
    bool Fill(float progress) override;
    bool IsFromRight() const { return m_fromRight; }

private:
    bool m_fromRight;
};

// One picture spins a full turn about the view's centre while it grows from nothing (A) or shrinks
// away (B, reverse). Positive angles turn clockwise on the screen; `turn` negates them.
class CDXTransitionRotateZ final : public CDXTransitionType {
public:
    CDXTransitionRotateZ(bool reverse, bool turn) : m_reverse(reverse), m_turn(turn) {}
    bool Init(IGraphEngine* engine, int32_t width, int32_t height) override;
    bool Draw(IGraphEngine* engine, IRenderTexture* incoming, IRenderTexture* outgoing, float progress) override;
    bool Fill(float progress) override;
    bool IsReverse() const { return m_reverse; }
    bool IsTurn() const { return m_turn; }

private:
    bool m_reverse, m_turn;
};

// A star, five or six points, turning one full turn as it opens A (grow) or closes on B; its area
// follows the fourth power of its growth.
class CDXTransitionZoomStar final : public CDXTransitionType {
public:
    CDXTransitionZoomStar(bool grow, bool sixPoints) : m_grow(grow), m_sixPoints(sixPoints) {}
    bool Init(IGraphEngine* engine, int32_t width, int32_t height) override;
    bool Draw(IGraphEngine* engine, IRenderTexture* incoming, IRenderTexture* outgoing, float progress) override;
    bool Fill(float progress) override;
    bool IsGrow() const { return m_grow; }
    bool IsSixPoints() const { return m_sixPoints; }

    // The star's radius for the size and growth h (0 to 1).
    static double Radius(int32_t width, int32_t height, bool sixPoints, double h);

private:
    bool m_grow, m_sixPoints;
};

// B grows to nearly twice its size while it fades out over A.
class CDXTransitionZoomInCrossFade final : public CDXTransitionType {
public:
    bool Init(IGraphEngine* engine, int32_t width, int32_t height) override;
    bool Draw(IGraphEngine* engine, IRenderTexture* incoming, IRenderTexture* outgoing, float progress) override;
    bool BlendsOutgoing() const override { return true; }
    bool Fill(float progress) override;
};

// Both pictures fade across each other in horizontal waves, row by row, with no background: each
// row of a layer is a one-pixel strip shifted sideways and wrapped around. Rolling rows also scroll
// the source rows one whole view height over the transition.
class CDXTransitionCrossFadeUneuneY final : public CDXTransitionType {
public:
    CDXTransitionCrossFadeUneuneY(float amplitude, bool rolling) : m_amplitude(amplitude), m_rolling(rolling) {}
    bool Init(IGraphEngine* engine, int32_t width, int32_t height) override;
    bool Draw(IGraphEngine* engine, IRenderTexture* incoming, IRenderTexture* outgoing, float progress) override;
    bool BlendsIncoming() const override { return true; }
    bool BlendsOutgoing() const override { return true; }
    bool Fill(float progress) override;
    float GetAmplitude() const { return m_amplitude; }
    bool IsRolling() const { return m_rolling; }

    // The sideways shift of row g of a layer (incoming or outgoing) at progress t, in pixels.
    int32_t Shift(int32_t g, bool incoming, float progress) const;
    // The source row of row g at progress t.
    int32_t SourceRow(int32_t g, float progress) const;

private:
    float m_amplitude;
    bool m_rolling;
};

}  // namespace viewtrans
