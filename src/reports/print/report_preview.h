#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "reports/engine/report_render.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QScrollArea;

namespace report {

class PageView;

// The finished report on screen, one page at a time, with zoom, page navigation, search,
// printing and saving as PDF. It paints the very pages the printer and the PDF get.
class ReportPreview : public QWidget {
    Q_OBJECT

  public:
    // Asks the user for a printer and its settings; false when cancelled.
    using PrinterChooser = std::function<bool(QPrinter& printer, QWidget* parent)>;

    explicit ReportPreview(RenderedReport report, QWidget* parent = nullptr);

    int currentPage() const { return page_; }
    int pageCount() const { return int(report_.pages.size()); }
    void showPage(int index);
    // 1.0 is the paper's own size on the screen. The zoom list also offers the page's
    // width or the whole page fitted to the window.
    double zoom() const;
    void setZoom(double zoom);
    // For tests and for the program: the print dialog to use (Qt's by default).
    void setPrinterChooser(PrinterChooser chooser) { choosePrinter_ = std::move(chooser); }
    void printTo(QPrinter& printer);

    void btn_firstClick();
    void btn_prevClick();
    void btn_nextClick();
    void btn_lastClick();
    void btn_printClick();
    void btn_pdfClick();
    // Search of the text typed in e_find, case-insensitive, through the lines of all pages:
    // the next (previous) match after the current one, wrapping round; its page is shown
    // and the line highlighted.
    void btn_find_nextClick();
    void btn_find_prevClick();
    // The highlighted match: its page and its line's rectangle in millimetres, or none.
    struct Match {
        int page = -1;
        QRectF rect;
    };
    Match currentMatch() const;

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // Sets the zoom chosen in cb_zoom: a percentage, or the page's width or whole page
    // fitted to the window.
    void applyZoom();
    double fittingZoom(bool wholePage) const;
    QPushButton* addButton(const QString& name, const QString& caption, const QString& hint);
    void updateControls();
    void find(int step);

    RenderedReport report_;
    int page_ = 0;
    PrinterChooser choosePrinter_;
    PageView* view_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLabel* label_page_ = nullptr;
    QComboBox* cb_zoom_ = nullptr;
    QPushButton* btn_first_ = nullptr;
    QPushButton* btn_prev_ = nullptr;
    QPushButton* btn_next_ = nullptr;
    QPushButton* btn_last_ = nullptr;
    QLineEdit* e_find_ = nullptr;
    QLabel* label_found_ = nullptr;
    QWidget* toolbar_ = nullptr;
    std::vector<Match> matches_;
    QString matchedText_;
    int match_ = -1;
    bool shownOnce_ = false;
};

// render() with the progress dialog «Построение отчёта…» and its «Прервать»: nothing
// when the user stopped it.
std::optional<RenderedReport> renderWithProgress(QWidget* parent, const ReportTemplate& layout,
                                                 const DataSet& data,
                                                 const VariableSource& variables,
                                                 RenderOptions options);

}  // namespace report
