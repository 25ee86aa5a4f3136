#include "ui/ListLabelElement.h"
