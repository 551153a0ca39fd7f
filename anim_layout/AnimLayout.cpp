#include "anim_layout/AnimLayout.h"

#include "effects/EffectRandom.h"
#include "toolkit/UIControlRegistry.h"
#include "toolkit/UIRender.h"

namespace DuiLib {

namespace {
constexpr std::uint32_t kFrameInterval = 50;
constexpr std::uint32_t kPickAtRandom = 0;
} // namespace

void AnimLayout::_tagManagerRelease::operator()(IUIEffect* manager) const
{
    manager->RemoveAllAnimations();
    delete manager;
}

void AnimLayout::_tagBitmapRelease::operator()(HBITMAP bitmap) const
{
    DeleteObject(bitmap);
}

AnimLayout::AnimLayout() : effectManager(new CWndEffect()) {}

AnimLayout::~AnimLayout()
{
    if (activePlay) {
        // Destroyed from inside the loop: its animations go now, so the loop ends after this pass, and the
        // manager must outlive the loop that is still running on it.
        activePlay->controlGone = true;
        effectManager->RemoveAllAnimations();
        activePlay->orphanedManager = std::move(effectManager);
    }
}

std::wstring AnimLayout::GetClass() const
{
    return L"AnimLayoutUI";
}

void* AnimLayout::GetInterface(const std::wstring& name)
{
    return name == L"AnimLayout" ? this : CVerticalLayoutUI::GetInterface(name);
}

void AnimLayout::DoPaint(HDC hDC, const RECT& rcPaint)
{
    if (!playing || !captureBitmap) {
        CContainerUI::DoPaint(hDC, rcPaint);
        return;
    }
    RECT rc;
    if (!IntersectRect(&rc, &rcPaint, &m_rcItem))
        return;
    // The effects write the pixel memory behind the painter's back.
    CRenderEngine::MarkBitmapDirty(captureBitmap.get());
    CRenderEngine::AlphaBlendBitmap(hDC, m_rcItem.left, m_rcItem.top, captureBitmap.get(), 255);
}

bool AnimLayout::StartEffect()
{
    return Play(kPickAtRandom);
}

bool AnimLayout::StartEffect(std::uint32_t effectNumber)
{
    return effectNumber != kPickAtRandom && Play(effectNumber);
}

void AnimLayout::SetEffectManager(std::unique_ptr<IUIEffect> manager)
{
    if (!manager || playing)
        return;
    effectManager.reset(manager.release());
}

bool AnimLayout::Play(std::uint32_t effectNumber)
{
    if (playing || !m_pManager || !effectManager)
        return false;
    // The rectangle must be the one the capture is laid out with.
    m_pManager->UpdateLayout();
    BitmapPtr capture(CRenderEngine::GenerateBitmap(m_pManager, this, m_rcItem));
    BYTE* bits = CRenderEngine::GetBitmapBits(capture.get());
    if (!bits)
        return false;
    EffectRequest request;
    request.owner = this;
    request.bitmap = capture.get();
    request.width = CRenderEngine::GetBitmapWidth(capture.get());
    request.height = CRenderEngine::GetBitmapHeight(capture.get());
    request.pixels = reinterpret_cast<std::uint32_t*>(bits);
    request.effectNumber = effectNumber == kPickAtRandom ? PickTransitionNumber() : effectNumber;
    request.frameInterval = kFrameInterval;
    request.entering = 1;
    if (!effectManager->AddAnimation(request))
        return false;
    captureBitmap = std::move(capture);
    playing = true;

    _tagPlay play;
    activePlay = &play;
    effectManager->RunAnimations(this);
    if (play.controlGone)
        return false;
    activePlay = nullptr;
    if (playing)
        EndPlay();
    return true;
}

void AnimLayout::EndPlay()
{
    playing = false;
    captureBitmap.reset();
    Invalidate();
}

void AnimLayout::OnEffectBegin(const void*, std::uint32_t) {}

void AnimLayout::OnEffectEnd(const void* owner, std::uint32_t)
{
    if (owner)
        EndPlay();
}

void AnimLayout::OnEffectDraw()
{
    _tagPlay* play = activePlay;
    HWND window = m_pManager ? m_pManager->GetPaintWindow() : nullptr;
    if (window && IsWindow(window)) {
        RECT rc = m_rcItem;
        RedrawWindow(window, &rc, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
    // The paint may have destroyed the window and, with its paint manager, this control.
    if (play && play->controlGone)
        return;
    if (!window || !IsWindow(window)) {
        // Nobody can see the rest of the transition: end it now instead of playing it to no one.
        effectManager->RemoveAllAnimations();
        if (playing)
            EndPlay();
    }
}

} // namespace DuiLib

void RegisterAnimLayout(DuiLib::CControlRegistry& registry)
{
    DuiLib::RegisterControlClass<DuiLib::AnimLayout>(registry, L"AnimLayout", DuiLib::CLASSNAME_ANY_CASE);
}
