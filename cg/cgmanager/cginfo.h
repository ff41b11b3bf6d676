// What a CG is without decoding it: kind, canvas size, depth, the name it builds on, the
// margins a cropped CG was cut with and the display scale of a cut CG. Read from the first
// bytes of the CG only.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/common/interface.h"
#include "foundation/common/interfaceptr.h"

class ICGInfo : public IInterface {
public:
    // One of cgmanager::kCGKind*.
    virtual int32_t GetKind() = 0;
    // The canvas size; for a cut CG the cut's size before scaling.
    virtual int32_t GetWidth() = 0;
    virtual int32_t GetHeight() = 0;
    // The header's depth value; 32 for a plain image.
    virtual int32_t GetDepth() = 0;
    // The stored name: the base of a difference or cut CG, the name recorded in a cropped CG,
    // the CG's own name for a plain image. Valid while the object lives.
    virtual const char* GetBaseName() = 0;
    // Margins cut away from a cropped CG; 0 for every other kind.
    virtual int32_t GetMarginTop() = 0;
    virtual int32_t GetMarginBottom() = 0;
    virtual int32_t GetMarginLeft() = 0;
    virtual int32_t GetMarginRight() = 0;
    // Display scale of a cut CG in percent; 100 for every other kind.
    virtual int32_t GetScaleX() = 0;
    virtual int32_t GetScaleY() = 0;

protected:
    ~ICGInfo() = default;
};

namespace cgmanager {

constexpr int32_t kCGKindPlain = 0;
constexpr int32_t kCGKindDCF = 1;
constexpr int32_t kCGKindPCF = 2;
constexpr int32_t kCGKindCCR = 3;

namespace detail {

// The fields every kind has. Count 1 at creation, deleted at 0.
template <int32_t Kind>
class CCGInfoFields : public common::SuicideRefCounter<ICGInfo> {
public:
    int32_t GetKind() override { return Kind; }
    int32_t GetWidth() override { return m_width; }
    int32_t GetHeight() override { return m_height; }
    int32_t GetDepth() override { return m_depth; }
    const char* GetBaseName() override { return m_baseName.c_str(); }
    int32_t GetMarginTop() override { return 0; }
    int32_t GetMarginBottom() override { return 0; }
    int32_t GetMarginLeft() override { return 0; }
    int32_t GetMarginRight() override { return 0; }
    int32_t GetScaleX() override { return 100; }
    int32_t GetScaleY() override { return 100; }

    void SetSize(int32_t width, int32_t height, int32_t depth) {
        m_width = width;
        m_height = height;
        m_depth = depth;
    }
    void SetBaseName(std::string name) { m_baseName = std::move(name); }

private:
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_depth = 0;
    std::string m_baseName;
};

}  // namespace detail

// A plain image.
class CCGInfo : public detail::CCGInfoFields<kCGKindPlain> {};

// A difference CG.
class CDCFInfo : public detail::CCGInfoFields<kCGKindDCF> {};

// A cropped CG.
class CPCFInfo : public detail::CCGInfoFields<kCGKindPCF> {
public:
    int32_t GetMarginTop() override { return m_top; }
    int32_t GetMarginBottom() override { return m_bottom; }
    int32_t GetMarginLeft() override { return m_left; }
    int32_t GetMarginRight() override { return m_right; }

    void SetMargins(int32_t left, int32_t top, int32_t right, int32_t bottom) {
        m_left = left;
        m_top = top;
        m_right = right;
        m_bottom = bottom;
    }

private:
    int32_t m_left = 0;
    int32_t m_top = 0;
    int32_t m_right = 0;
    int32_t m_bottom = 0;
};

// A cut CG.
class CCCRInfo : public detail::CCGInfoFields<kCGKindCCR> {
public:
    int32_t GetScaleX() override { return m_scaleX; }
    int32_t GetScaleY() override { return m_scaleY; }

    void SetScale(int32_t scaleX, int32_t scaleY) {
        m_scaleX = scaleX;
        m_scaleY = scaleY;
    }

private:
    int32_t m_scaleX = 100;
    int32_t m_scaleY = 100;
};

}  // namespace cgmanager
