#include "ui/CheckBox.h"
