#pragma once

// A page as the window shows it: the registry has brought it to the front (setActive(true)), so
// it takes the messages meant for the page in front only.

#include <utility>

template <class Page> class FrontPage : public Page {
public:
    template <class... Args> explicit FrontPage(Args&&... args) : Page(std::forward<Args>(args)...) {
        this->setActive(true);
    }
};
