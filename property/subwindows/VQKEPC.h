// The rating chart of an energy performance certificate: seven coloured bands with their letters and
// score ranges, captions, and a Current and a Potential column whose arrows carry the scores. The
// scores are set by keyboard, by dragging an arrow or by pressing in a column. The chart renders
// itself into a picture the owner can store.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>

class QTimer;

enum class TVQKEPCChartType { ctEPC = 0, ctEIC = 1, ctEPC2010EEI = 2 };

// Band rules, free of any widget so that they are checked directly.
namespace EPCBands {
constexpr int MinScore = 0;
constexpr int MaxScore = 110;
constexpr int BandCount = 7;

struct Range { int lo; int hi; };

// The band (1 at the top .. 7) holding the score, 0 when it lies outside every band.
int BandForScore(TVQKEPCChartType type, int score);
Range BandRange(TVQKEPCChartType type, int band);
QString BandLetter(TVQKEPCChartType type, int band);
QString BandLabel(TVQKEPCChartType type, int band);
QColor BandColour(TVQKEPCChartType type, int band);
// The colour of the band holding the score; black outside every band.
QColor ScoreColour(TVQKEPCChartType type, int score);
// Range labels are white on the dark bands and black on the light ones.
QColor LabelColour(TVQKEPCChartType type, int band);
// Page Up / Page Down from a score: the next band boundary; a score outside the ranges stays.
int PageUp(TVQKEPCChartType type, int score);
int PageDown(TVQKEPCChartType type, int score);
// Arrow top for a score, given the top of band 1, the band height and the pen width; 0 outside every band.
int ArrowTop(TVQKEPCChartType type, int score, int aTop, int stairSize, int penWidth);
// The certificate's letter of an energy efficiency score: a space for 0.
QString CertificateLetter(int score);

QString DefaultTitle(TVQKEPCChartType type);
QString DefaultTopCaption(TVQKEPCChartType type);
QString DefaultBottomCaption(TVQKEPCChartType type);
} // namespace EPCBands

// Where the last static drawing put the columns and bands, in pixels.
struct TVQKEPCLocationDetails {
    int CurrentLeft = 0;
    int CurrentWidth = 0;
    int Potentialleft = 0;
    int PotentialWidth = 0;
    int StairSize = 0;
    int ATop = 0;
};

// Reduces the font's pixel height from the box height until the text fits the box width.
void FitFontToRect(QFont& font, const QString& text, const QRect& box);

class TVQKEPC : public QWidget {
    Q_OBJECT
public:
    explicit TVQKEPC(QWidget* owner = nullptr);
    ~TVQKEPC() override;

    int Current() const { return FCurrent; }
    int Potential() const { return FPotential; }
    void SetCurrent(int value);
    void SetPotential(int value);

    TVQKEPCChartType ChartType() const { return FChartType; }
    void SetChartType(TVQKEPCChartType type);

    QString Title() const { return FTitle; }
    void SetTitle(const QString& text);
    QString TopCaption() const { return FTopCaption; }
    void SetTopCaption(const QString& text);
    QString BottomCaption() const { return FBottomCaption; }
    void SetBottomCaption(const QString& text);
    QString CurrentTitle() const { return FCurrentTitle; }
    void SetCurrentTitle(const QString& text);
    QString PotentialTitle() const { return FPotentialTitle; }
    void SetPotentialTitle(const QString& text);

    bool CurrentVisible() const { return FCurrentVisible; }
    void SetCurrentVisible(bool on);
    bool PotentialVisible() const { return FPotentialVisible; }
    void SetPotentialVisible(bool on);
    bool CurrentTitleAutoSize() const { return FCurrentTitleAutoSize; }
    void SetCurrentTitleAutoSize(bool on);
    bool PotentialTitleAutoSize() const { return FPotentialTitleAutoSize; }
    void SetPotentialTitleAutoSize(bool on);
    bool RangeVisible() const { return FRangeVisible; }
    void SetRangeVisible(bool on);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool on) { FReadOnly = on; }

    int PenWidth() const { return FPenWidth; }
    void SetPenWidth(int width);
    QColor PenColor() const { return FPenColor; }
    void SetPenColor(const QColor& colour);
    QColor TitleColor() const { return FTitleColor; }
    void SetTitleColor(const QColor& colour);
    QFont TitleFont() const { return FTitleFont; }
    void SetTitleFont(const QFont& font);
    QColor TitleFontColor() const { return FTitleFontColor; }
    void SetTitleFontColor(const QColor& colour);
    QFont TopCaptionFont() const { return FTopCaptionFont; }
    void SetTopCaptionFont(const QFont& font);
    QFont BottomCaptionFont() const { return FBottomCaptionFont; }
    void SetBottomCaptionFont(const QFont& font);

    QColor CurrentColor() const { return EPCBands::ScoreColour(FChartType, FCurrent); }
    QColor PotentialColor() const { return EPCBands::ScoreColour(FChartType, FPotential); }
    static QString Version() { return QStringLiteral("1.1.0.0"); }
    static quint32 GetVersionNr() { return (1u << 24) | (1u << 16); }

    int SelectedCol() const { return FSelectedCol; }
    void SetSelectedCol(int col);
    const TVQKEPCLocationDetails& LocationDetails() const { return BaseLocationDetails; }

    void BeginUpdate();
    void EndUpdate();
    void Refresh();
    // The rendered chart at the control's size.
    const QImage& Picture() const { return FPicture; }
    bool SaveToFile(const QString& fileName) const;

    // 3 the Potential column, 2 the Current column, 1 the band area, -1 elsewhere.
    int HitTest(const QPoint& pt) const;
    int ValueAtY(int y) const;
    QRect ArrowBox(int col) const;

signals:
    void CurrentChange();
    void PotentialChange();
    void MouseEnter();
    void MouseLeave();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void changeEvent(QEvent* e) override;

private:
    void Changed();           // static part rebuilt, then redrawn
    void BuildBaseImage();
    void DrawArrow(QPainter& p, const QRect& box, int score) const;
    int SelectedScore() const;
    void SetSelectedScore(int value);
    bool ScoreEditable() const;
    void SlideStep(int pointerY);
    void RepeatTimerTick();
    bool InArrowBox(const QPoint& pt) const;

    int FCurrent = 0;
    int FPotential = 0;
    TVQKEPCChartType FChartType = TVQKEPCChartType::ctEPC;
    QString FTitle, FTopCaption, FBottomCaption, FCurrentTitle, FPotentialTitle;
    bool FCurrentVisible = true;
    bool FPotentialVisible = true;
    bool FCurrentTitleAutoSize = false;
    bool FPotentialTitleAutoSize = false;
    bool FRangeVisible = true;
    bool FReadOnly = false;
    int FPenWidth = 1;
    QColor FPenColor = Qt::black;
    QColor FTitleColor = QColor(0, 116, 188);
    QColor FTitleFontColor = Qt::white;
    QFont FTitleFont, FTopCaptionFont, FBottomCaptionFont;

    QImage BaseImage;
    bool RebuildBaseImage = true;
    int DoingUpdate = 0;
    QImage FPicture;
    int FSelectedCol = -1;
    bool FMouseDraging = false;
    bool FMouseSliding = false;
    int FSlideDirUp = -1;
    QPoint FSliderDownPt;
    QTimer* FRepeatTimer = nullptr;
    TVQKEPCLocationDetails BaseLocationDetails;
};
