/*
 * Shows a rendered report in a window and sends the same pages to a printer or a PDF file.
 * PageView paints one RenderedPage on a dark desk, converting millimetres to pixels with the zoom
 * and the screen's logical DPI. ReportPreview builds the tool bar and keeps the current page index
 * and the search matches. Every navigation, search and start-up step ends in showPage, which
 * clamps the index, hands the page to the view, sets or clears the highlight and refreshes the
 * page label and buttons. The zoom list holds either a fixed factor or a fit mode; fit modes are
 * recomputed whenever the window is resized.
 */
#include "reports/print/report_preview.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include "reports/engine/page_paint.h"
#include "reports/print/screen_fit.h"
#include "store/app_error.h"
#include "ui/prompts.h"
#include "ui/work_progress.h"

namespace report {

// One page on a grey desk, at the preview's zoom.
class PageView : public QWidget {
  public:
    explicit PageView(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("page_view"));
    }

    // Only the pointer is kept, so the page must outlive its display; the widget is then resized
    // to that page at the current zoom.
    void setPage(const RenderedPage* page) {
        page_ = page;
        updateSize();
    }
    // A rectangle of the page in millimetres, drawn marked; an empty one marks nothing.
    void setHighlight(const QRectF& mm) {
        highlight_ = mm;
        update();
    }
    // Where a rectangle of the page in millimetres lies on this widget.
    QRect toWidget(const QRectF& mm) const {
        // Example at zoom 1 and 96 dpi: k is about 3.78 px/mm, so a rectangle at x = 10 mm starts
        // at 12 + 37.8, about 49.8 px, past the desk margin.
        const double k = pixelsPerMm();
        return QRectF(kDesk + mm.x() * k, kDesk + mm.y() * k, mm.width() * k, mm.height() * k)
            .toAlignedRect();
    }
    double zoom() const { return zoom_; }
    // The zoom at which the page's width (or the whole page) fits the viewport, given its
    // size without scroll bars; a page fitted by width that is taller than the viewport
    // leaves room for the vertical scroll bar.
    double fittingZoom(QSize viewport, int scrollBar, bool wholePage) const {
        // With no page shown, an A4 sheet (210 × 297 mm) is assumed, the same as in updateSize.
        const QSizeF mm = page_ ? page_->size : QSizeF(210, 297);
        const double atOne = logicalDpiX() / 25.4;
        const auto byWidth = [&](int width) {
            // The desk margin on both sides and 2 more pixels are taken from the width. Example:
            // 800 px wide, 96 dpi, A4: (800 − 24 − 2) / (210 × 3.78) ≈ 0.975.
            return (width - 2 * kDesk - 2) / (mm.width() * atOne);
        };
        const double byHeight = (viewport.height() - 2 * kDesk - 2) / (mm.height() * atOne);
        if (wholePage) return std::min(byWidth(viewport.width()), byHeight);
        const double zoom = byWidth(viewport.width());
        // A width fit larger than the height fit makes the page taller than the viewport, so a
        // vertical scroll bar will appear and take its width; the fit is then recomputed without
        // that width.
        return zoom > byHeight ? byWidth(viewport.width() - scrollBar) : zoom;
    }
    void setZoom(double zoom) {
        // Zooms outside 0.1…8.0, including fits computed for very small windows, are clamped to
        // the nearest limit.
        zoom_ = std::clamp(zoom, 0.1, 8.0);
        updateSize();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().dark());
        if (!page_) return;
        const QRectF paper(kDesk, kDesk, page_->size.width() * pixelsPerMm(),
                           page_->size.height() * pixelsPerMm());
        painter.fillRect(paper.translated(3, 3), Qt::darkGray);
        painter.fillRect(paper, Qt::white);
        // The highlight is filled before the page is painted, so the text stays readable on top of
        // the yellow.
        if (!highlight_.isEmpty()) painter.fillRect(toWidget(highlight_), QColor(255, 230, 90));
        // paintPage draws in page coordinates, so the origin is moved to the paper's top-left
        // corner.
        painter.translate(paper.topLeft());
        paintPage(painter, *page_, pixelsPerMm());
    }

  private:
    static constexpr int kDesk = 12;

    double pixelsPerMm() const { return zoom_ * logicalDpiX() / 25.4; }

    // A fixed size lets the scroll area show scroll bars when the page at this zoom exceeds the
    // viewport; pixel sizes are truncated to int.
    void updateSize() {
        const QSizeF mm = page_ ? page_->size : QSizeF(210, 297);
        setFixedSize(int(mm.width() * pixelsPerMm()) + 2 * kDesk,
                     int(mm.height() * pixelsPerMm()) + 2 * kDesk);
        update();
    }

    const RenderedPage* page_ = nullptr;
    double zoom_ = 1.0;
    QRectF highlight_;
};

namespace {

// The default PrinterChooser: a modal print dialog, true only when it is accepted.
bool qtPrintDialog(QPrinter& printer, QWidget* parent) {
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

// Listed as percentages and stored in the zoom list as factors (100 becomes 1.0, which the
// constructor selects).
const int kZoomPercents[] = {50, 75, 100, 125, 150, 200, 300};

}  // namespace

ReportPreview::ReportPreview(RenderedReport report, QWidget* parent)
    : QWidget(parent, Qt::Window), report_(std::move(report)), choosePrinter_(qtPrintDialog) {
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(QStringLiteral("%1 — предварительный просмотр").arg(report_.title));

    toolbar_ = new QWidget(this);
    auto* bar = new QHBoxLayout(toolbar_);
    bar->setContentsMargins(4, 4, 4, 4);
    // Icons of the desktop's theme, or of the style where the theme has none: the fonts
    // do not carry the media symbols.
    const auto icon = [this](const char* theme, QStyle::StandardPixmap fallback) {
        return QIcon::fromTheme(QLatin1String(theme), style()->standardIcon(fallback));
    };
    // Buttons with an empty caption show only their icon; addButton appends to the tool bar in
    // call order.
    btn_first_ = addButton(QStringLiteral("btn_first"), {}, QStringLiteral("Первая страница"));
    btn_first_->setIcon(icon("go-first", QStyle::SP_MediaSkipBackward));
    btn_prev_ =
        addButton(QStringLiteral("btn_prev"), {}, QStringLiteral("Предыдущая страница (PageUp)"));
    btn_prev_->setIcon(icon("go-previous", QStyle::SP_ArrowLeft));
    label_page_ = new QLabel(toolbar_);
    label_page_->setObjectName(QStringLiteral("label_page"));
    bar->addWidget(label_page_);
    btn_next_ =
        addButton(QStringLiteral("btn_next"), {}, QStringLiteral("Следующая страница (PageDown)"));
    btn_next_->setIcon(icon("go-next", QStyle::SP_ArrowRight));
    btn_last_ = addButton(QStringLiteral("btn_last"), {}, QStringLiteral("Последняя страница"));
    btn_last_->setIcon(icon("go-last", QStyle::SP_MediaSkipForward));
    btn_prev_->setShortcut(QKeySequence(Qt::Key_PageUp));
    btn_next_->setShortcut(QKeySequence(Qt::Key_PageDown));

    cb_zoom_ = new QComboBox(toolbar_);
    cb_zoom_->setObjectName(QStringLiteral("cb_zoom"));
    cb_zoom_->setToolTip(QStringLiteral("Масштаб"));
    // Percent entries carry a double and the fit entries carry a string; applyZoom and resizeEvent
    // tell them apart by the data's type.
    for (int percent : kZoomPercents)
        cb_zoom_->addItem(QStringLiteral("%1%").arg(percent), percent / 100.0);
    cb_zoom_->addItem(QStringLiteral("По ширине"), QStringLiteral("width"));
    cb_zoom_->addItem(QStringLiteral("Вся страница"), QStringLiteral("page"));
    bar->addWidget(cb_zoom_);

    e_find_ = new QLineEdit(toolbar_);
    e_find_->setObjectName(QStringLiteral("e_find"));
    e_find_->setPlaceholderText(QStringLiteral("Найти в отчёте"));
    e_find_->setToolTip(QStringLiteral("Текст для поиска по страницам отчёта (Ctrl+F)"));
    e_find_->setClearButtonEnabled(true);
    e_find_->setMinimumWidth(140);
    bar->addWidget(e_find_);
    auto* btn_find_prev = addButton(QStringLiteral("btn_find_prev"), {},
                                    QStringLiteral("Найти предыдущее (Shift+F3)"));
    btn_find_prev->setIcon(icon("go-up", QStyle::SP_ArrowUp));
    btn_find_prev->setShortcut(QKeySequence::FindPrevious);
    auto* btn_find_next = addButton(QStringLiteral("btn_find_next"), QStringLiteral("Найти"),
                                    QStringLiteral("Найти следующее (Enter, F3)"));
    btn_find_next->setIcon(icon("edit-find", QStyle::SP_FileDialogContentsView));
    btn_find_next->setShortcut(QKeySequence::FindNext);
    label_found_ = new QLabel(toolbar_);
    label_found_->setObjectName(QStringLiteral("label_found"));
    // Room for "Не найдено" and "10 из 120" from the start, so the bar does not grow.
    label_found_->setMinimumWidth(label_found_->fontMetrics().horizontalAdvance("Не найдено") + 8);
    bar->addWidget(label_found_);
    // The window-level action lets Ctrl+F reach the search field from anywhere in the preview.
    auto* findShortcut = new QAction(this);
    findShortcut->setShortcut(QKeySequence::Find);
    addAction(findShortcut);
    connect(findShortcut, &QAction::triggered, this, [this] {
        e_find_->setFocus();
        e_find_->selectAll();
    });
    // The stretch pushes the print, PDF and close buttons to the right edge.
    bar->addStretch();
    auto* btn_print = addButton(QStringLiteral("btn_print"), QStringLiteral("Печать…"),
                                QStringLiteral("Напечатать отчёт"));
    btn_print->setShortcut(QKeySequence::Print);
    auto* btn_pdf = addButton(QStringLiteral("btn_pdf"), QStringLiteral("Сохранить в PDF…"),
                              QStringLiteral("Записать отчёт в файл PDF"));
    auto* btn_close = addButton(QStringLiteral("btn_close"), QStringLiteral("Закрыть"),
                                QStringLiteral("Закрыть просмотр"));

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("scroll_page"));
    scroll_->setAlignment(Qt::AlignHCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    view_ = new PageView(scroll_);
    scroll_->setWidget(view_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolbar_);
    layout->addWidget(scroll_, 1);

    connect(btn_first_, &QPushButton::clicked, this, &ReportPreview::btn_firstClick);
    connect(btn_prev_, &QPushButton::clicked, this, &ReportPreview::btn_prevClick);
    connect(btn_next_, &QPushButton::clicked, this, &ReportPreview::btn_nextClick);
    connect(btn_last_, &QPushButton::clicked, this, &ReportPreview::btn_lastClick);
    connect(btn_print, &QPushButton::clicked, this, &ReportPreview::btn_printClick);
    connect(btn_pdf, &QPushButton::clicked, this, &ReportPreview::btn_pdfClick);
    connect(btn_close, &QPushButton::clicked, this, &QWidget::close);
    connect(btn_find_next, &QPushButton::clicked, this, &ReportPreview::btn_find_nextClick);
    connect(btn_find_prev, &QPushButton::clicked, this, &ReportPreview::btn_find_prevClick);
    connect(e_find_, &QLineEdit::returnPressed, this, &ReportPreview::btn_find_nextClick);
    // Connected before the initial selection below, so that changing the index from the first
    // entry (50%) to 100% already goes through applyZoom.
    connect(cb_zoom_, &QComboBox::currentIndexChanged, this, [this](int) { applyZoom(); });

    cb_zoom_->setCurrentIndex(cb_zoom_->findData(1.0));
    // With no pages this shows an empty A4 desk and "Страница 0 из 0".
    showPage(0);
    // Sized once the tool bar is built, so that showing does not widen it: a window
    // that grows as it is mapped loses its title bar above the screen.
    fitToScreen(this, QSize(1000, 1000).expandedTo(QSize(toolbar_->sizeHint().width(), 0)));
}

QPushButton* ReportPreview::addButton(const QString& name, const QString& caption,
                                      const QString& hint) {
    auto* button = new QPushButton(caption, toolbar_);
    button->setObjectName(name);
    button->setToolTip(hint);
    toolbar_->layout()->addWidget(button);
    return button;
}

void ReportPreview::showPage(int index) {
    // Out-of-range indices are clamped. Example: with 0 pages, max(0, −1) gives 0, and pressing
    // "previous" on page 0 asks for −1, which also gives 0.
    page_ = std::clamp(index, 0, std::max(0, pageCount() - 1));
    view_->setPage(pageCount() > 0 ? &report_.pages[size_t(page_)] : nullptr);
    const Match match = currentMatch();
    // The highlight appears only when the current match lies on the page shown; otherwise it is
    // cleared.
    view_->setHighlight(match.page == page_ ? match.rect : QRectF());
    updateControls();
}

ReportPreview::Match ReportPreview::currentMatch() const {
    // match_ = −1 means no match, and the default Match has page −1, which never equals a shown
    // page.
    return match_ >= 0 ? matches_[size_t(match_)] : Match{};
}

void ReportPreview::btn_find_nextClick() { find(+1); }
void ReportPreview::btn_find_prevClick() { find(-1); }

void ReportPreview::find(int step) {
    const QString text = e_find_->text().trimmed();
    // The match list is rebuilt only when the trimmed text changes; pressing find again with the
    // same text steps through the existing list. Each text run counts once, however often the text
    // occurs in it.
    if (text != matchedText_) {
        matchedText_ = text;
        matches_.clear();
        match_ = -1;
        if (!text.isEmpty()) {
            for (int p = 0; p < pageCount(); ++p) {
                for (const TextRun& run : report_.pages[size_t(p)].texts)
                    if (run.text.contains(text, Qt::CaseInsensitive))
                        matches_.push_back({p, run.rect});
            }
            // Top to bottom within a page, as the eye reads it.
            std::stable_sort(matches_.begin(), matches_.end(), [](const Match& a, const Match& b) {
                // stable_sort keeps the page's run order for runs that share the same top edge.
                return std::pair(a.page, a.rect.top()) < std::pair(b.page, b.rect.top());
            });
        }
    }
    // With nothing found, the label is cleared for an empty search, and showPage removes any old
    // highlight.
    if (matches_.empty()) {
        match_ = -1;
        label_found_->setText(text.isEmpty() ? QString() : QStringLiteral("Не найдено"));
        showPage(page_);
        return;
    }
    const int count = int(matches_.size());
    // Example: matches on pages 0, 2 and 5 while page 3 is shown; forward picks index 2 (page 5),
    // backward picks index 1 (page 2). If no match lies in that direction, the search wraps to the
    // first or last match.
    if (match_ < 0) {
        // The first match from the page on screen, in the direction asked.
        match_ = step > 0 ? 0 : count - 1;
        for (int i = 0; i < count; ++i) {
            const int at = step > 0 ? i : count - 1 - i;
            if (step > 0 ? matches_[size_t(at)].page >= page_
                         : matches_[size_t(at)].page <= page_) {
                match_ = at;
                break;
            }
        }
    } else {
        // Adding count keeps the result non-negative. Example: 3 matches, match_ 0, step −1 gives
        // (0 − 1 + 3) % 3 = 2, the last match.
        match_ = (match_ + step + count) % count;
    }
    label_found_->setText(QStringLiteral("%1 из %2").arg(match_ + 1).arg(count));
    showPage(matches_[size_t(match_)].page);
    const QRect onScreen = view_->toWidget(matches_[size_t(match_)].rect);
    // The margins keep the found line away from the viewport's edges rather than flush against
    // them.
    scroll_->ensureVisible(onScreen.center().x(), onScreen.center().y(), 50, 100);
}

double ReportPreview::zoom() const { return view_->zoom(); }

void ReportPreview::applyZoom() {
    const QVariant chosen = cb_zoom_->currentData();
    // A string means a fit mode ("width" or "page"); otherwise the data is the zoom factor itself.
    if (chosen.typeId() != QMetaType::QString) {
        view_->setZoom(chosen.toDouble());
        return;
    }
    const bool wholePage = chosen.toString() == QLatin1String("page");
    view_->setZoom(fittingZoom(wholePage));
}

double ReportPreview::fittingZoom(bool wholePage) const {
    // The viewport size without scroll bars, as PageView::fittingZoom expects; the scroll bar's
    // width is passed separately for its correction.
    return view_->fittingZoom(scroll_->maximumViewportSize(),
                              scroll_->style()->pixelMetric(QStyle::PM_ScrollBarExtent), wholePage);
}

void ReportPreview::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show adjusts the zoom; later shows keep whatever the user has chosen.
    if (shownOnce_) return;
    shownOnce_ = true;
    // A page wider than the window (a landscape sheet) opens fitted to its width.
    if (fittingZoom(false) < zoom())
        cb_zoom_->setCurrentIndex(cb_zoom_->findData(QStringLiteral("width")));
}

void ReportPreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Fit modes follow the window's size; fixed percentages stay as they are.
    if (cb_zoom_->currentData().typeId() == QMetaType::QString) applyZoom();
}

void ReportPreview::setZoom(double zoom) {
    // Only exactly listed factors select a list entry; any other zoom still reaches the view, but
    // the list keeps its previous choice.
    const int index = cb_zoom_->findData(zoom);
    if (index >= 0) cb_zoom_->setCurrentIndex(index);
    view_->setZoom(zoom);
}

void ReportPreview::updateControls() {
    label_page_->setText(
        QStringLiteral("Страница %1 из %2").arg(pageCount() > 0 ? page_ + 1 : 0).arg(pageCount()));
    btn_first_->setEnabled(page_ > 0);
    btn_prev_->setEnabled(page_ > 0);
    btn_next_->setEnabled(page_ + 1 < pageCount());
    btn_last_->setEnabled(page_ + 1 < pageCount());
}

void ReportPreview::btn_firstClick() { showPage(0); }
void ReportPreview::btn_prevClick() { showPage(page_ - 1); }
void ReportPreview::btn_nextClick() { showPage(page_ + 1); }
void ReportPreview::btn_lastClick() { showPage(pageCount() - 1); }

void ReportPreview::printTo(QPrinter& printer) {
    QPainter painter;
    // The error propagates to btn_printClick, which shows it.
    if (!painter.begin(&printer)) throw AppError(QStringLiteral("Не удалось начать печать."));
    // The dialog's page range counts from one; 0 means every page.
    const int first = printer.fromPage() > 0 ? printer.fromPage() - 1 : 0;
    // A "to" page past the end is cut to the page count. Example: toPage 7 with 5 pages prints up
    // to page 5; toPage 0 prints to the end.
    const int last = printer.toPage() > 0 ? std::min(printer.toPage(), pageCount()) : pageCount();
    // Millimetres are converted at the printer's resolution; since the print dialog runs with
    // full-page mode, drawing starts from the paper's corner.
    const double pixelsPerMm = printer.resolution() / 25.4;
    for (int i = first; i < last; ++i) {
        // A new sheet is started between pages, not before the first one.
        if (i > first) printer.newPage();
        paintPage(painter, report_.pages[size_t(i)], pixelsPerMm);
    }
    painter.end();
}

void ReportPreview::btn_printClick() {
    // With no pages, printing does nothing and no dialog is shown.
    if (pageCount() == 0) return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(report_.title);
    // The template's paper, orientation and margins, as the dialog should offer them; the
    // pages are placed from the paper's corner.
    printer.setPageLayout(pageLayoutOf(report_.page));
    printer.setFullPage(true);
    // The dialog offers every page by default.
    printer.setFromTo(1, pageCount());
    if (!choosePrinter_(printer, this)) return;
    try {
        printTo(printer);
    } catch (const AppError& e) {
        prompts().error(this, e.message());
    }
}

void ReportPreview::btn_pdfClick() {
    const QString path =
        prompts().saveFile(this, QStringLiteral("Сохранить отчёт в PDF"),
                           QStringLiteral("Документы PDF (*.pdf)"), QStringLiteral("pdf"));
    // An empty path means the file dialog was cancelled.
    if (path.isEmpty()) return;
    if (QFileInfo::exists(path) &&
        !prompts().question(this, QStringLiteral("Сохранить отчёт в PDF"),
                            QStringLiteral("Файл «%1» уже существует. Заменить его?")
                                .arg(QFileInfo(path).absoluteFilePath())))
        return;
    try {
        WorkProgress progress(this, QStringLiteral("Запись отчёта в PDF…"), "progress_pdf");
        // The callback hands writePdf whatever progress.step returns for each step.
        writePdf(report_, path,
                 [&progress](int done, int total) { return progress.step(done, total); });
    } catch (const AppError& e) {
        prompts().error(this, e.message());
    }
}

std::optional<RenderedReport> renderWithProgress(QWidget* parent, const ReportTemplate& layout,
                                                 const DataSet& data,
                                                 const VariableSource& variables,
                                                 RenderOptions options) {
    WorkProgress progress(parent, QStringLiteral("Построение отчёта…"), "progress_render");
    // The callback refers to the local progress dialog, which lives exactly as long as this render
    // call.
    options.keepGoing = [&progress](int done, int total) { return progress.step(done, total); };
    try {
        return render(layout, data, variables, options);
    } catch (const RenderStopped&) {
        return std::nullopt;
    }
}

}  // namespace report
