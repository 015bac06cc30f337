// Filled in by the utilities module.
