// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QImage;
class QWidget;
class WaterfallBuffer;

// A page of the plot area as the controller sees it: the 2D waterfall and the
// 3D surface each implement it, so the controller shows, feeds and exports
// whichever page is picked in one way, and a new page is a new class here
// and one entry in the controller's list of pages.
class PageView {
  public:
    virtual ~PageView() = default;
    // The widget that goes on the stacked page.
    virtual QWidget* page_widget() = 0;
    // Shows the history as it is now; an empty history lets go of the page's
    // data of the history (a page not on show holds none).
    virtual void show_history(const WaterfallBuffer& history) = 0;
    // The page as it is drawn, for an image export.
    virtual QImage page_image() = 0;
};
