// Stands in for a source folder that has no code of its own yet.
