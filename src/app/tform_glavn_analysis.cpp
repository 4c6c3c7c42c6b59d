// The analysis handlers: each passes its kind to the shared code in src/analysis.
#include "tform_glavn.h"

#include "analysis/analysisviews.h"

namespace velentor::app {

namespace {
// Forwards button presses and picker changes on the analysis pages to the shared analysis code,
// picking the kind and the query each one works on. The filter, chart and reset calls get a bundle
// that views() builds afresh: the dialogs, the connection and a callback that lays the tables out
// again. That callback holds the window by reference, so the bundle must not outlive it. The
// refresh buttons call the picker's change handler, so both ways in run the same code.
analysis::Window views(TForm_Glavn& w)
{
    return {w.dialogs(), w.Connection, [&w] { w.УпорядочиваниеТаблиц(); }};
}
} // namespace

void TForm_Glavn::ComboBoxИмя_БАКChange()
{
    // One QueryВыбРефЗнач serves all three lab kinds. It is dereferenced here, so the queries must
    // have been created first.
    analysis::runFilterAndChart(views(*this), kindБАК, *QueryВыбРефЗнач);
}
void TForm_Glavn::ComboBoxИмя_ОАКChange()
{
    analysis::runFilterAndChart(views(*this), kindОАК, *QueryВыбРефЗнач);
}
void TForm_Glavn::ComboBoxИмя_ОАМChange()
{
    analysis::runFilterAndChart(views(*this), kindОАМ, *QueryВыбРефЗнач);
}
void TForm_Glavn::БАКобновитьClick()
{
    ComboBoxИмя_БАКChange();
}
void TForm_Glavn::ОАКобновитьClick()
{
    ComboBoxИмя_ОАКChange();
}
void TForm_Glavn::ОАМобновитьClick()
{
    ComboBoxИмя_ОАМChange();
}
void TForm_Glavn::СброситьФильтрБАКClick()
{
    analysis::resetFilter(views(*this), kindБАК);
}
void TForm_Glavn::СброситьФильтрОАКClick()
{
    analysis::resetFilter(views(*this), kindОАК);
}
void TForm_Glavn::СброситьФильтрОАМClick()
{
    analysis::resetFilter(views(*this), kindОАМ);
}
void TForm_Glavn::ButtonВвестиДопЗначБАКClick()
{
    analysis::showReferenceBand(kindБАК);
}
void TForm_Glavn::Button1Click()
{
    analysis::showReferenceBand(kindОАК);
}
void TForm_Glavn::Button2Click()
{
    analysis::showReferenceBand(kindОАМ);
}
void TForm_Glavn::ButtonНайтиБАКClick()
{
    // One foundBefore flag of the window goes to all three searches; it is not kept per kind.
    analysis::findIndicator(kindБАК, foundBefore);
}
void TForm_Glavn::ButtonНайтиОАКClick()
{
    analysis::findIndicator(kindОАК, foundBefore);
}
void TForm_Glavn::ButtonНайтиОАМClick()
{
    analysis::findIndicator(kindОАМ, foundBefore);
}
void TForm_Glavn::ДозапБАКClick()
{
    // Needs both the wait label and the query to exist already, since both pointers are
    // dereferenced.
    analysis::zeroFill(*Подождите, *Query_БАК);
}
void TForm_Glavn::ДозапОАКClick()
{
    analysis::zeroFill(*Подождите, *Query_ОАК);
}
void TForm_Glavn::ДозапОАМClick()
{
    analysis::zeroFill(*Подождите, *Query_ОАМ);
}
void TForm_Glavn::ComboBoxИмя_ДенChange()
{
    // Densitometry has its own filter call, which takes no reference value query.
    analysis::runDensitometryFilter(views(*this), kindДен);
}
void TForm_Glavn::ДЕНобновитьClick()
{
    ComboBoxИмя_ДенChange();
}
void TForm_Glavn::СброситьФильтрДенClick()
{
    analysis::resetFilter(views(*this), kindДен);
}

} // namespace velentor::app
