# The pictures part: the archive tool, the benchmark and the fuzz target.
