"""Runs of two programs in turns, for the benchmarks that compare the program with a raw floor."""


def in_turns(programs, runs, measure):
    """Calls measure(name) for every program in each of runs + 1 rounds, each round starting with the
    program the previous one ended with, and returns {name: [results]} without the first round, which
    only warms the caches up."""
    results = {name: [] for name in programs}
    for round_number in range(runs + 1):
        order = programs if round_number % 2 == 0 else tuple(reversed(programs))
        for name in order:
            result = measure(name)
            if round_number > 0:
                results[name].append(result)
    return results
