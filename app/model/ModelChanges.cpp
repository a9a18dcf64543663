// Gives the build its one source beside the header, so the header is run through moc.
#include "app/model/ModelChanges.h"
