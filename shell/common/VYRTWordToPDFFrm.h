#pragma once

#include <QWidget>

namespace hlm {

// "Word to PDF Conversion": the borderless, always-on-top wait window shown
// while a stored document is converted; closing it only hides it.
class TVYRTWordToPDFForm : public QWidget {
    Q_OBJECT

public:
    explicit TVYRTWordToPDFForm(QWidget* parent = nullptr);

protected:
    void closeEvent(QCloseEvent* event) override;
};

} // namespace hlm
