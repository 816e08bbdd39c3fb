#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>

#include "assembly/kit_lines.h"
#include "assembly/rates.h"
#include "store/sql_list.h"

class Database;
class DbGrid;
class CheckGroup;
class QDateEdit;
class QKeyEvent;
class MatchChoices;
class MatchPreferDialog;
struct LineOffers;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

// "Комплектация": an object's documentation lines matched with price-list items
// into a kit, priced in roubles at the day's rates, saved and costed.
class Tf_work : public QWidget {
    Q_OBJECT
  public:
    explicit Tf_work(Database& db, QWidget* parent = nullptr);
    ~Tf_work() override;

    Database& db;
    SqlList SQL_compo;
    SqlList SQL_firms;
    SqlList SQL_groups;
    SqlList SQL_projects;
    SqlList SQL_objects;
    SqlList SQL_pro_complects;
    SqlList SQL_my_complects;

    DbGrid* DBGrid1;  // price list, the one drag source
    DbGrid* DBGrid2;  // projects
    DbGrid* DBGrid3;  // suppliers
    DbGrid* DBGrid4;  // objects
    DbGrid* DBGrid5;  // groups
    CheckGroup* CheckGroup1;
    CheckGroup* CheckGroup2;
    QLabel* label_euro;
    QLabel* label_dollar;
    QLabel* l_kurs_date;   // "на 16.12.2026": the date the rates are for
    QLabel* l_kurs_note;   // the mark of kept rates, hidden for rates fetched now
    QDateEdit* DateEdit1;  // "Курс на дату"
    QPushButton* btn_curr;
    QPushButton* btn_add_compo4;
    QPushButton* btn_filtre_obj;
    QLineEdit* Edit1;
    QPushButton* BitBtn1;
    QPushButton* btn_filtre;
    QPushButton* btn_add_compo;
    QPushButton* btn_add_my_complects;
    QPushButton* btn_add_compo1;
    QSpinBox* SpinEdit1;
    QPushButton* btn_add_compo3;
    QLabel* l_itogo;
    // What the kit adds up to so far (Σ sum × coefficient), and how many lines with an
    // item have no sum; follows every drop, fill, edit and load.
    QLabel* l_kit_total;
    // The kit: the header is the title row, table row r is kit line r + 1.
    QTableWidget* StringGrid1;

    QString MySearch;

    void FormCreate();
    void btn_currClick();
    // The rates for the date chosen in DateEdit1: a past day's kept rates, or fetched.
    void DateEdit1Change();
    void btn_add_compoClick();
    void btn_add_compo1Click();
    // Whether the kit grid takes a drop dragged from source.
    bool StringGrid1DragOver(const QObject* source) const;
    // A drop of the current price-list item at point, in StringGrid1's own coordinates;
    // a point on the title row or outside every line's cell is ignored.
    void StringGrid1DragDrop(const QPoint& point);
    QString MySUMM(const QString& price, const QString& currency, const QString& quantity) const;
    void btn_add_my_complectsClick();
    void btn_add_compo3Click();
    void btn_add_compo4Click();
    void BitBtn1Click();
    void btn_filtreClick();
    void btn_filtre_objClick();
    void DBGrid1UTF8KeyPress(const QString& typed);
    void DBGrid2UTF8KeyPress(const QString& typed);
    void DBGrid3UTF8KeyPress(const QString& typed);
    void DBGrid4UTF8KeyPress(const QString& typed);
    void DBGrid5UTF8KeyPress(const QString& typed);
    // Typing in the kit grid: the same search text, over the lines' names.
    void StringGrid1UTF8KeyPress(const QString& typed);

    // Automatic matching of the kit's lines with the price list as filtered now.
    QPushButton* btn_match;           // lines without an item
    QPushButton* btn_match_selected;  // the selected lines, items or not
    QPushButton* btn_match_undo;      // the last run back, while the kit is unsaved
    QPushButton* btn_match_stop;
    QPushButton* btn_match_accept;  // the first offer of the selected (or all yellow) lines
    QPushButton* btn_match_prefer;  // which of equal fits: the cheapest, or ticked suppliers
    QProgressBar* pb_match;
    QLabel* l_match;
    MatchChoices* f_match_choices;  // the best five of a line, to choose from
    MatchPreferDialog* f_match_prefer;
    void btn_matchClick();
    void btn_match_selectedClick();
    void btn_match_undoClick();
    void btn_match_stopClick();
    void btn_match_acceptClick();  // work_window_match_bulk.cpp
    void btn_match_preferClick();  // work_window_match_bulk.cpp
    bool matchRunning() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool kitGridKey(QKeyEvent* key);

  private:
    QWidget* buildTopPanel();
    // The writes of a drop of the price list's current item on a line; throws when the
    // sum cannot be computed, the other cells written.
    void dropItemOnLine(int line);
    // The same, its failure saying which line was left without a sum.
    void dropItemNamingLine(int line);
    void buildKitGrid();
    void connectHandlers();
    bool dragFromPriceList(QEvent* event);
    bool dropOnKitGrid(QEvent* event);
    void startPriceListDrag();
    void requireSelectedObject(const QString& kitProject, const QString& kitObject);
    // Asks whether to save the kit's unsaved changes before something else is loaded into
    // the grid; false when the user cancelled. Saving (Yes) throws when it fails.
    bool keepKitChanges();
    void saveKitNow();
    std::vector<kit::Row> kitRows() const;
    bool kitChanged() const;
    // The grid as loaded or saved last: what «unsaved changes» are measured against.
    void kitIsSaved();
    void kitCellsChanged(int firstRow, int lastRow);
    void markSum(int line);
    void showKitTotal();
    void showObjectQuantity();
    void placeChoices(int line);
    QRect lineOnScreen(int line) const;  // the kit line's row, across the grid, on screen
    QString cell(int line, int column) const;
    void setCell(int line, int column, const QString& text);
    int lineCount() const;
    void showRates(QDate day, bool keptFirst);

    // Automatic matching (work_window.cpp, its own block).
    struct MatchState;
    enum class MatchMark { Filled, Choose, NotFound, Remembered, Chosen };
    QLayout* buildMatchPanel();
    void startMatch(bool selectedOnly);
    void readPriceListForMatch();
    void pollMatch();
    void applyMatch();
    void endMatch(const QString& status);
    void forgetMatch();
    void forgetLineMatch(int line);
    void matchKitSaved();
    bool lineHasItem(int line) const;
    void markLine(int line, MatchMark mark, const QString& hint);
    void showChoicesFor(int line);
    void chooseOffer(int line, int offer);
    void rememberForUndo(int line);
    void updateMatchControls();
    // Remembered pairs and kept offers (work_window_match_bulk.cpp).
    void recallForMatch();  // the items remembered for the run's lines
    void showMatchPreference();
    void storeMatchWithKit(const std::vector<kit::Row>& rows, const kit::StoredUnder& under);
    void restoreKeptOffers(const std::map<int, LineOffers>& kept);
    std::unique_ptr<MatchState> m_match;

    QWidget* m_topPanel = nullptr;
    QPoint m_pressAt;
    bool m_pressed = false;
    // What the rate box shows; nothing until the first rates arrive.
    std::optional<ShownRates> m_rates;
    QDate m_ratesAsked;  // the day last asked for through DateEdit1
    bool m_created = false;
    std::vector<kit::Row> m_kitSaved;
    // The stored kit the grid was loaded from or last saved as: its names and digest, to
    // tell that another estimator replaced it meanwhile.
    std::optional<kit::SavedKit> m_kitBase;
    std::map<int, QString> m_sumFailure;  // why a line's sum could not be computed, by line
    bool m_kitTotalPending = false;
    std::optional<qint64> m_quantityShownFor;  // the object whose stored count SpinEdit1 shows
};
