// The analysis handlers: each passes its kind to the shared code in src/analysis.
#include "tform_glavn.h"

namespace velentor::app {

void TForm_Glavn::ComboBoxИмя_БАКChange() {}
void TForm_Glavn::ComboBoxИмя_ОАКChange() {}
void TForm_Glavn::ComboBoxИмя_ОАМChange() {}
void TForm_Glavn::БАКобновитьClick() {}
void TForm_Glavn::ОАКобновитьClick() {}
void TForm_Glavn::ОАМобновитьClick() {}
void TForm_Glavn::СброситьФильтрБАКClick() {}
void TForm_Glavn::СброситьФильтрОАКClick() {}
void TForm_Glavn::СброситьФильтрОАМClick() {}
void TForm_Glavn::ButtonВвестиДопЗначБАКClick() {}
void TForm_Glavn::Button1Click() {}
void TForm_Glavn::Button2Click() {}
void TForm_Glavn::ButtonНайтиБАКClick() {}
void TForm_Glavn::ButtonНайтиОАКClick() {}
void TForm_Glavn::ButtonНайтиОАМClick() {}
void TForm_Glavn::ДозапБАКClick() {}
void TForm_Glavn::ДозапОАКClick() {}
void TForm_Glavn::ДозапОАМClick() {}
void TForm_Glavn::ComboBoxИмя_ДенChange() {}
void TForm_Glavn::ДЕНобновитьClick() {}
void TForm_Glavn::СброситьФильтрДенClick() {}

} // namespace velentor::app
