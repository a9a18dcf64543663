#include "app/model/ModelChanges.h"
