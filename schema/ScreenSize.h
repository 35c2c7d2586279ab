#pragma once

#include <QSize>

namespace hlm {

// The screen of the computer that builds the tables: a few layout defaults of the
// window display are computed from it when its table is created.
class ScreenSizeProvider {
public:
    virtual ~ScreenSizeProvider() = default;
    virtual QSize screenSize() const = 0;
};

// The primary screen when the program has one (a GUI application), else 1024 x 768,
// the smallest screen the system runs on.
class PrimaryScreenSize final : public ScreenSizeProvider {
public:
    QSize screenSize() const override;
};

// A fixed size: for tests and for a console run that is told the display's size.
class FixedScreenSize final : public ScreenSizeProvider {
public:
    explicit FixedScreenSize(QSize size) : m_size(size) {}
    QSize screenSize() const override { return m_size; }

private:
    QSize m_size;
};

const ScreenSizeProvider& defaultScreenSize();

} // namespace hlm
