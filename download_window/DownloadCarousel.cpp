// The download window's feature carousel: four slides of a picture that comes in through a transition and a
// caption of a title and a short text.
#include "download_window/DownloadFrame.h"

#include "anim_layout/AnimLayout.h"
#include "settings/LanguageTable.h"
#include "setup_window/WindowFrame.h"
#include "toolkit/UIControl.h"

using namespace DuiLib;

namespace {

struct _tagSlide {
    const wchar_t* title;
    const wchar_t* text;
};

constexpr _tagSlide kSlides[CDownloadFrame::kSlideCount] = {
    {L"Powerful Data Recovery",
     L"Powerful data recovery software to rescue all lost files from hard drives or removable devices."},
    {L"Easy To Use", L"Only 3 steps to retrieve your lost or deleted files. Select, scan and recover."},
    {L"Preview 70 Types Of Files",
     L"Preview 70 types of files before recovery to ensure you are selecting the desired files."},
    {L"Quick Scan", L"Quickly scan and detect any type of file on the selected drive for you to recover."},
};

} // namespace

void CDownloadFrame::NextSlide()
{
    CControlUI* background = m_PaintManager.FindControl(L"VerticalLayout_background");
    auto* anim = dynamic_cast<AnimLayout*>(m_PaintManager.FindControl(L"AnimLayout"));
    if (!background)
        return;
    slideNumber = slideNumber + 1 > kSlideCount ? 1 : slideNumber + 1;
    // The caption keeps the widths the layout gives it, so the layout must have been applied once.
    m_PaintManager.UpdateLayout();
    const _tagSlide& slide = kSlides[slideNumber - 1];
    ShowSlideCaption(slide.title, slide.text);
    std::wstring picture = L"Download_Pic" + std::to_wstring(slideNumber) + L".png";
    if (anim) {
        anim->SetBkImage(L"file='" + picture + L"'");
        anim->StartEffect();
    }
}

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
    if (textWidth > 0)
        lines = textSize.cx / textWidth + 1 + (textSize.cx % textWidth ? 1 : 0);
    place.text = RECT{kCaptionRight - textWidth, kCaptionTop + offset, kCaptionRight,
                      kCaptionTop + offset + textSize.cy * lines};
    return place;
}

void CDownloadFrame::ShowSlideCaption(const std::wstring& title, const std::wstring& text)
{
    CControlUI* titleControl = m_PaintManager.FindControl(L"Download_PageAnima_Title");
    CControlUI* textControl = m_PaintManager.FindControl(L"Download_PageAnima_Text");
    HDC dc = m_PaintManager.GetPaintDC();
    std::wstring titleText = Translate(title);
    std::wstring bodyText = Translate(text);
    int titleHeight = titleControl ? MeasureText(dc, &m_PaintManager, titleText, kTitleFont).cy : 0;
    int titleWidth = titleControl ? titleControl->GetWidth() : 0;
    int textWidth = textControl ? textControl->GetWidth() : 0;
    SIZE textSize = textControl ? MeasureText(dc, &m_PaintManager, bodyText, kTextFont) : SIZE{};
    _tagCaptionPlace place = PlaceCaption(titleControl != nullptr, titleWidth, titleHeight, textWidth, textSize);
    if (titleControl) {
        titleControl->SetPos(place.title);
        titleControl->SetText(titleText);
    }
    if (textControl) {
        textControl->SetPos(place.text);
        textControl->SetText(bodyText);
    }
}
