#pragma once

// A page the page registry tells when it comes to the front of the display area and when it
// leaves it. A page that takes some messages only while it is the one shown asks isActive().

class ActivatablePage {
public:
    virtual ~ActivatablePage() = default;

    virtual void setActive(bool active) { m_active = active; }
    bool isActive() const { return m_active; }

private:
    bool m_active = false;
};
