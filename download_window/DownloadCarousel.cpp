// The download window's feature carousel: four slides of a picture that comes in through a transition and a
// caption of a title and a short text.
#include "download_window/DownloadCarousel.h"
#include "download_window/DownloadFrame.h"

#include "anim_layout/AnimLayout.h"
#include "settings/LanguageTable.h"
#include "window_common/WindowFrame.h"
#include "toolkit/UIControl.h"

using namespace DuiLib;

namespace {

struct _tagSlide {
    const wchar_t* title;
    const wchar_t* text;
};

// Slide numbers count from 1, so slide n is entry n - 1. ShowCaptionOn hands these texts to
// Translate, so a changed wording must still suit the language table.
constexpr _tagSlide kSlides[CDownloadFrame::kSlideCount] = {
    {L"Powerful Data Recovery",
     L"Powerful data recovery software to rescue all lost files from hard drives or removable devices."},
    {L"Easy To Use", L"Only 3 steps to retrieve your lost or deleted files. Select, scan and recover."},
    {L"Preview 70 Types Of Files",
     L"Preview 70 types of files before recovery to ensure you are selecting the desired files."},
    {L"Quick Scan", L"Quickly scan and detect any type of file on the selected drive for you to recover."},
};

} // namespace

// Runs from the first-slide timer and from the carousel timer. Without the background control
// nothing moves on, not even the slide number; without the transition control the slide still
// changes, just without an effect.
void CDownloadFrame::NextSlide()
{
    CControlUI* background = m_PaintManager.FindControl(L"VerticalLayout_background");
    auto* anim = dynamic_cast<AnimLayout*>(m_PaintManager.FindControl(L"AnimLayout"));
    if (!background)
        return;
    // Wraps within 1 to kSlideCount: with four slides, 3 becomes 4 and 4 becomes 1.
    slideNumber = slideNumber + 1 > kSlideCount ? 1 : slideNumber + 1;
    ShowSlideOn(m_PaintManager, slideNumber);
    if (slideObserver_)
        slideObserver_(slideNumber);
    // Comes after ShowSlideOn, which has set the new picture on this same control, so the effect
    // starts with that picture in place.
    if (anim)
        anim->StartEffect();
}

void ShowSlideOn(CPaintManagerUI& manager, int slide)
{
    if (slide < 1 || slide > CDownloadFrame::kSlideCount)
        return;
    // The caption keeps the widths the layout gives it, so the layout must have been applied once.
    manager.UpdateLayout();
    ShowCaptionOn(manager, kSlides[slide - 1].title, kSlides[slide - 1].text);
    if (CControlUI* anim = manager.FindControl(L"AnimLayout"))
        anim->SetBkImage(L"file='Download_Pic" + std::to_wstring(slide) + L".png'");
}

// Works out both rectangles from sizes alone and touches no control. The right edge is fixed and
// the widths grow to the left. With the gap of 30, a title 20 high puts the text 50 below the
// caption's top; without a title it sits 30 below.
CDownloadFrame::_tagCaptionPlace CDownloadFrame::PlaceCaption(bool hasTitle, int titleWidth, int titleHeight,
                                                              int textWidth, SIZE textSize)
{
    _tagCaptionPlace place;
    int offset = kCaptionGap;
    if (hasTitle) {
        place.title = RECT{kCaptionRight - titleWidth, kCaptionTop, kCaptionRight, kCaptionTop + titleHeight};
        offset = titleHeight + kCaptionGap;
    }
    int lines = 1;
    // Rounds the line count up and adds one spare line, which leaves room when words wrap early. A
    // text measuring 650 in a width of 300 gets 2 + 1 + 1 = 4 lines, and one of exactly 600 gets
    // 3. A zero width skips the division and stays at one line.
    if (textWidth > 0)
        lines = textSize.cx / textWidth + 1 + (textSize.cx % textWidth ? 1 : 0);
    place.text = RECT{kCaptionRight - textWidth, kCaptionTop + offset, kCaptionRight,
                      kCaptionTop + offset + textSize.cy * lines};
    return place;
}

void CDownloadFrame::ShowSlideCaption(const std::wstring& title, const std::wstring& text)
{
    ShowCaptionOn(m_PaintManager, title, text);
}

void ShowCaptionOn(CPaintManagerUI& manager, const std::wstring& title, const std::wstring& text)
{
    CControlUI* titleControl = manager.FindControl(L"Download_PageAnima_Title");
    CControlUI* textControl = manager.FindControl(L"Download_PageAnima_Text");
    HDC dc = manager.GetPaintDC();
    // Translated before measuring, because the title's height and the text's line count depend on
    // the words that are finally shown.
    std::wstring titleText = Translate(title);
    std::wstring bodyText = Translate(text);
    using Frame = CDownloadFrame;
    // Either control may be absent from the layout. Its sizes then count as 0, and the other one
    // is still placed and filled.
    int titleHeight = titleControl ? MeasureText(dc, &manager, titleText, Frame::kTitleFont).cy : 0;
    int titleWidth = titleControl ? titleControl->GetWidth() : 0;
    int textWidth = textControl ? textControl->GetWidth() : 0;
    SIZE textSize = textControl ? MeasureText(dc, &manager, bodyText, Frame::kTextFont) : SIZE{};
    // Both widths are read before either control is moved, so each keeps the width the layout gave
    // it.
    Frame::_tagCaptionPlace place =
        Frame::PlaceCaption(titleControl != nullptr, titleWidth, titleHeight, textWidth, textSize);
    if (titleControl) {
        titleControl->SetPos(place.title);
        titleControl->SetText(titleText);
    }
    if (textControl) {
        textControl->SetPos(place.text);
        textControl->SetText(bodyText);
    }
}
