// Boost.JSON's sources, compiled once for every benchmark that links getid_bench_boost_json.
#include <boost/json/src.hpp>
