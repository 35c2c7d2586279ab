#pragma once

#include "CarouselRules.h"

#include <QDialog>
#include <QStringList>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QAction;
class QLineEdit;
class QScrollArea;
class QSpinBox;
class QTableWidget;
class QToolButton;
class QVBoxLayout;

namespace hlm {

class TCarouselForm;

// The designer's help topic (the display's own is another).
inline constexpr int HelpContextCarouselDesign = 2211;

// The floating "Designer" window of the display's design mode: every setting
// of the Carousel row, each change applied to the display at once, and the
// advert list. It stores the settings when it closes.
class TCarouselDesignForm : public QDialog {
    Q_OBJECT
public:
    explicit TCarouselDesignForm(TCarouselForm* carousel);
    ~TCarouselDesignForm() override;

    // "Help"; F1 in the designer reaches the same topic.
    QAction* aHelp = nullptr;

    // Sizes the window to its groups as they stand, open or collapsed, as far
    // as the screen allows (a scroll bar takes the rest), right edge on the
    // screen's right edge.
    void FitToLayout();

    // The editor of a setting, by group and caption ("Address", "Left").
    QWidget* Editor(const QString& group, const QString& caption) const;
    // A placeholder was dragged on the display: its new place and size.
    void PlaceholderMoved(const QString& group, const QRect& rect);
    // The advert list as it stands in the grid.
    QTableWidget* AdsGrid() const { return m_ads; }
    void InsertAd();
    void DeleteAd();
    void PostAds();
    void CancelAds();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QGroupBox* addGroup(const QString& caption);
    QSpinBox* addSpin(QGroupBox* group, const QString& caption, int value, int max, std::function<void(int)> apply);
    QCheckBox* addCheck(QGroupBox* group, const QString& caption, bool value, std::function<void(bool)> apply);
    QComboBox* addChoice(QGroupBox* group, const QString& caption, const QStringList& items, int value,
        std::function<void(int)> apply);
    QToolButton* addColour(QGroupBox* group, const QString& caption, QColor value, std::function<void(QColor)> apply);
    void addFont(QGroupBox* group, const QString& caption, const QString& value, std::function<void(QString)> apply);
    void addAreaGroup(const QString& caption, const QString& key, CarouselTextArea& area, bool address);
    void addLogoGroup();
    void addImageGroup();
    void addNewsGroup();
    void addAdsGroup();
    void changed(bool marquee = false);
    void loadAds();
    void chooseLogo();
    QStringList sampleNews() const;

    TCarouselForm* m_carousel;
    CarouselSettings& m_settings;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_bar = nullptr;
    QScrollArea* m_scroll = nullptr;
    QTableWidget* m_ads = nullptr;
    QList<CarouselAdRow> m_adRows;
    QStringList m_deletedAds;
    bool m_loading = false;
};

} // namespace hlm
