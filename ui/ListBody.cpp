#include "ui/ListBody.h"
