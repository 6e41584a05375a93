// Keeps lf_core linkable while it has no other sources.
