# Set-up and everyday commands. `make run` and `make test` work on a fresh
# Debian machine as root: they install what is missing first.

BUILD       ?= build
BUILD_ASAN  ?= build-asan
BUILD_FUZZ  ?= build-fuzz
BUILD_BENCH ?= build-bench
JOBS        ?= $(shell nproc)
SAMPLE      ?= samples/pass.kss
FUZZ_SECONDS ?= 120

# A compiler cache, where one is installed, makes rebuilds of other
# checkouts and of the sanitizer build cheap; nothing needs it.
CCACHE      := $(shell command -v ccache 2>/dev/null)
CMAKE_CACHE_FLAG := $(if $(CCACHE),-DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE))

.PHONY: all deps build run test package sanitize fuzz bench screenshot clean

all: build

deps:
	@scripts/install-deps.sh

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_CACHE_FLAG)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# The window on a copy of the sample, started in $(BUILD)/run: its reports and
# the comment's settings file go there, not into the checkout.
RUN_DIR = $(BUILD)/run
run: build
	mkdir -p $(RUN_DIR)
	cp $(SAMPLE) $(RUN_DIR)/
	cd $(RUN_DIR) && $(abspath $(BUILD))/zevorin-kvt $(notdir $(SAMPLE))

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The Debian package of the build above, into $(BUILD)/: both programs, the
# desktop entry, icons, the *.kss file type, the AppStream file and the manual
# pages (cmake/Packaging.cmake).
package: build
	cd $(BUILD) && cpack -G DEB

# The tests again, under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	cmake -S . -B $(BUILD_ASAN) -DCMAKE_BUILD_TYPE=Debug -DKVT_SANITIZE=ON $(CMAKE_CACHE_FLAG)
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	cd $(BUILD_ASAN) && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp ctest --output-on-failure -j $(JOBS)

# Every fuzz target under libFuzzer (clang), one after the other, each for
# FUZZ_SECONDS on its seed corpus fuzz/corpus/NAME/ (and its dictionary
# fuzz/NAME.dict where there is one); new inputs go to fuzz/corpus-run/NAME,
# crashes to $(BUILD_FUZZ)/NAME-. A target is added with its name here,
# NAME_fuzzer.cpp and a line in fuzz/CMakeLists.txt.
FUZZ_TARGETS ?= log_loader load_log_disk kiss_stream recorded_stream modem_address settings export_reader api_json \
                limits sync_answer element_file
FUZZ_MAX_LEN ?= 16384
fuzz:
	WITH_FUZZ=1 scripts/install-deps.sh
	cmake -S . -B $(BUILD_FUZZ) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DKVT_FUZZ=ON -DKVT_SANITIZE=ON -DKVT_BUILD_UI=OFF -DKVT_BUILD_TESTS=OFF
	cmake --build $(BUILD_FUZZ) -j $(JOBS) --target $(addprefix kvt_fuzz_,$(FUZZ_TARGETS))
	set -e; for target in $(FUZZ_TARGETS); do \
	  echo "== $$target for $(FUZZ_SECONDS) s"; \
	  mkdir -p fuzz/corpus-run/$$target fuzz/corpus/$$target; \
	  dict=; [ ! -f fuzz/$$target.dict ] || dict=-dict=fuzz/$$target.dict; \
	  $(BUILD_FUZZ)/kvt_fuzz_$$target -max_total_time=$(FUZZ_SECONDS) -max_len=$(FUZZ_MAX_LEN) $$dict \
	    -artifact_prefix=$(BUILD_FUZZ)/$$target- fuzz/corpus-run/$$target fuzz/corpus/$$target; \
	done

# Speed and memory of the decoder, as ratios measured in one run:
# - the command line without reports against a loop that reads the log and
#   counts its FEND bytes, and --json to /dev/null against it without --json
#   (whole processes, paired runs, on a log of a million telemetry frames);
# - the load with both reports against plain writes of the same
#   report bytes, in one write and line by line through stdio (in one
#   process, on a log of 240,000 frames with other stations' frames between);
# - the window's record table per record at a million records, and the
#   command line's peak memory on a small and on the large log;
# - telemetry frames a second the command line records over loopback;
# - the import's peak memory per export line, on 2,000,000 lines against 20,000;
# - the archive: `add` of the million-record log against a minimal program
#   that inserts as many rows into SQLite with one prepared statement in one
#   transaction; `export --points 2000` of one channel against the full export
#   over an archive of 10,000,000 records, and its memory against the same
#   query over the million; the archive's bytes per record; the time per
#   record of `add` for a log without times (records off the timeline) of
#   200,000 frames against one of 20,000, and of the 20,000 into an archive
#   that holds the 200,000 against into a new one; the same for a log
#   stamped once (all its frames at one millisecond), 40,000 against 4,000.
# The logs and the large archive are made once and kept.
BENCH_LOG     = $(BUILD_BENCH)/bench.kss
MILLION_LOG   = $(BUILD_BENCH)/million.kss
SMALL_LOG     = $(BUILD_BENCH)/small.kss
UNTIMED_SMALL = $(BUILD_BENCH)/untimed-20000.kss
UNTIMED_LARGE = $(BUILD_BENCH)/untimed-200000.kss
STAMPED_SMALL = $(BUILD_BENCH)/stamped-once-4000.kss
STAMPED_LARGE = $(BUILD_BENCH)/stamped-once-40000.kss
BENCH_RUNS   ?= 9
ARCHIVE_10M  = $(BUILD_BENCH)/archive-10m.sqlite
ADD_ARCHIVE  = $(BUILD_BENCH)/add.sqlite
BASE_ARCHIVE = $(BUILD_BENCH)/baseline.sqlite
ARCHIVE      = $(BUILD_BENCH)/zevorin-kvt-archive
bench: deps
	cmake -S . -B $(BUILD_BENCH) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVT_BUILD_BENCH=ON \
	  -DKVT_BUILD_UI=OFF -DKVT_BUILD_TESTS=OFF
	cmake --build $(BUILD_BENCH) -j $(JOBS) --target kvt_bench kvt-count-fends kvt-process-bench \
	  kvt-table-memory kvt-make-log zevorin-kvt-decode kvt-live-bench kvt-import-memory \
	  zevorin-kvt-archive kvt-archive-baseline kvt-make-archive kvt-listing-bench kvt-archive-growth \
	  kvt-pass-bench
	[ -f $(BENCH_LOG) ] || $(BUILD_BENCH)/kvt-make-log --frames 240000 --seed 7 $(BENCH_LOG)
	[ -f $(MILLION_LOG) ] || $(BUILD_BENCH)/kvt-make-log --frames 1000000 --others 0 --seed 8 $(MILLION_LOG)
	[ -f $(SMALL_LOG) ] || $(BUILD_BENCH)/kvt-make-log --frames 1000 --others 0 --seed 8 $(SMALL_LOG)
	@echo "Decoding without reports against the counting loop (speed = 1 / time ratio; goal: speed at least 0.40):"
	@$(BUILD_BENCH)/kvt-process-bench $(BENCH_RUNS) "$(BUILD_BENCH)/zevorin-kvt-decode --no-reports $(MILLION_LOG)" \
	  "$(BUILD_BENCH)/kvt-count-fends $(MILLION_LOG)"
	@echo "--json to /dev/null against the plain decode (goal: at most 2):"
	@$(BUILD_BENCH)/kvt-process-bench $(BENCH_RUNS) "$(BUILD_BENCH)/zevorin-kvt-decode --json --no-reports $(MILLION_LOG)" \
	  "$(BUILD_BENCH)/zevorin-kvt-decode --no-reports $(MILLION_LOG)"
	@echo "The command line's memory stays flat: --json on a million records against a thousand:"
	@$(BUILD_BENCH)/kvt-process-bench 3 "$(BUILD_BENCH)/zevorin-kvt-decode --json --no-reports $(MILLION_LOG)" \
	  "$(BUILD_BENCH)/zevorin-kvt-decode --json --no-reports $(SMALL_LOG)"
	@echo "The window's record table:"
	@$(BUILD_BENCH)/kvt-table-memory $(MILLION_LOG)
	@echo "Live reception over loopback:"
	@$(BUILD_BENCH)/kvt-live-bench $(BUILD_BENCH)/zevorin-kvt-decode 200000
	@bench/audio_bench.sh $(BUILD_BENCH)/zevorin-kvt-decode $(BUILD_BENCH)
	@echo "Decoding with both reports against plain writes of the same bytes:"
	@$(BUILD_BENCH)/kvt_bench $(BENCH_LOG)
	@echo "The import's memory stays bounded: a four-field export of 2,000,000 lines against 20,000:"
	@$(BUILD_BENCH)/kvt-import-memory $(BUILD_BENCH)/zevorin-kvt-decode $(BUILD_BENCH)
	@echo "Archive: plain SQLite inserts against add of a million-record log (speed = time ratio; goal: at least 0.5):"
	@$(BUILD_BENCH)/kvt-process-bench --fresh $(BASE_ARCHIVE) --fresh $(ADD_ARCHIVE) 5 \
	  "$(BUILD_BENCH)/kvt-archive-baseline $(BASE_ARCHIVE) 1000000" \
	  "$(ARCHIVE) --archive $(ADD_ARCHIVE) add --station B $(MILLION_LOG)"
	[ -f $(UNTIMED_SMALL) ] || $(BUILD_BENCH)/kvt-make-log --frames 20000 --others 0 --no-times --seed 8 $(UNTIMED_SMALL)
	[ -f $(UNTIMED_LARGE) ] || $(BUILD_BENCH)/kvt-make-log --frames 200000 --others 0 --no-times --seed 8 $(UNTIMED_LARGE)
	@echo "Archive: add of a log without times stays flat per record, 200,000 frames against 20,000:"
	@$(BUILD_BENCH)/kvt-archive-growth $(UNTIMED_SMALL) $(UNTIMED_LARGE) $(BUILD_BENCH) 5
	[ -f $(STAMPED_SMALL) ] || $(BUILD_BENCH)/kvt-make-log --frames 4000 --others 0 --stamped-once --seed 8 $(STAMPED_SMALL)
	[ -f $(STAMPED_LARGE) ] || $(BUILD_BENCH)/kvt-make-log --frames 40000 --others 0 --stamped-once --seed 8 $(STAMPED_LARGE)
	@echo "Archive: add of a log stamped once (every frame of one millisecond) stays flat per record, 40,000 frames against 4,000:"
	@$(BUILD_BENCH)/kvt-archive-growth --fresh-only $(STAMPED_SMALL) $(STAMPED_LARGE) $(BUILD_BENCH) 5
	[ -f $(ARCHIVE_10M) ] || $(BUILD_BENCH)/kvt-make-archive --records 10000000 $(ARCHIVE_10M)
	@echo "Archive: --points 2000 of one channel against the full export, 10,000,000 records (goal: at most 0.05):"
	@$(BUILD_BENCH)/kvt-process-bench 3 "$(ARCHIVE) --archive $(ARCHIVE_10M) export --channel 1 --points 2000" \
	  "$(ARCHIVE) --archive $(ARCHIVE_10M) export --channel 1 --format csv"
	@echo "Archive: memory of --points 2000 over 10,000,000 records against 1,000,000 (goal: the same):"
	@$(BUILD_BENCH)/kvt-process-bench 3 "$(ARCHIVE) --archive $(ARCHIVE_10M) export --channel 1 --points 2000" \
	  "$(ARCHIVE) --archive $(ADD_ARCHIVE) export --channel 1 --points 2000"
	@echo "Archive: bytes on disk per record at 10,000,000 records:"
	@$(BUILD_BENCH)/kvt-make-archive --size $(ARCHIVE_10M)
	@echo "The mission view's record table on 10,000,000 records: pages read, a sort and a filter, and their memory:"
	@$(BUILD_BENCH)/kvt-listing-bench $(ARCHIVE_10M)
	@echo "Orbits: a year of passes of one satellite over one station, against Skyfield's find_events:"
	@$(BUILD_BENCH)/kvt-pass-bench bench/skyfield_year.py

# Pictures of the window under Xvfb, into docs/: the sample at its last
# record (with the menus, the Info window and the chart as Export Chart
# writes it), the chart zoomed in on a record with its marker, the chart by
# record number with the comment box empty (its hint showing) with the
# mission view's record table and the Limits dialog beside it, a log of
# 200,000 records at its last record, the window receiving the sample from
# kvt-replay (with the Receive and Share dialogs), and the whole screen of a
# 1366 x 768 display at 150 %, where the window shrinks to fit; the mission
# window on an archive of two months with three channels, on a 1920 x 1080
# screen and filling the small screen at 150 %.
SCREENSHOT     = $(BUILD)/kvt-window-screenshot
SCREENSHOT_LOG = $(BUILD)/screenshot-200000.kss
LONG_LOG       = $(BUILD)/screenshot-2000000.kss
MISSION_SCREENSHOT = $(BUILD)/kvt-mission-screenshot
XVFB           = xvfb-run -a -s "-screen 0 1024x768x24"
screenshot: build
	cmake --build $(BUILD) -j $(JOBS) --target kvt-window-screenshot kvt-mission-screenshot
	[ -f $(SCREENSHOT_LOG) ] || $(BUILD)/kvt-make-log --frames 200000 --seed 3 $(SCREENSHOT_LOG)
	$(XVFB) $(SCREENSHOT) --record 120 --with-menus --export docs/chart-export.png $(SAMPLE) docs/window.png
	$(XVFB) $(SCREENSHOT) --record 60 --zoom $(SAMPLE) docs/window-chart-zoomed.png
	$(XVFB) $(SCREENSHOT) --record 60 --by-record --empty-comment --mission $(SAMPLE) docs/window-by-record.png
	$(XVFB) $(SCREENSHOT) --record last $(SCREENSHOT_LOG) docs/window-200000-records.png
	[ -f $(LONG_LOG) ] || $(BUILD)/kvt-make-log --frames 2000000 --seed 5 $(LONG_LOG)
	$(XVFB) $(SCREENSHOT) --record last $(LONG_LOG) docs/window-2000000-records.png
	$(XVFB) $(SCREENSHOT) --receiving $(BUILD)/kvt-replay --dialogs $(SAMPLE) docs/window-receiving.png
	$(XVFB) $(SCREENSHOT) --sound-card $(SAMPLE) docs/window-sound-card.png
	QT_SCALE_FACTOR=1.5 xvfb-run -a -s "-screen 0 1366x768x24" \
	  $(SCREENSHOT) --record 120 --screen $(SAMPLE) docs/window-1366x768-150-percent.png
	xvfb-run -a -s "-screen 0 1920x1080x24" $(MISSION_SCREENSHOT) --pass 111 docs/mission.png
	xvfb-run -a -s "-screen 0 1920x1080x24" $(MISSION_SCREENSHOT) docs/mission-whole.png
	xvfb-run -a -s "-screen 0 1920x1080x24" $(MISSION_SCREENSHOT) --sky --pass 118 docs/mission-sky.png
	QT_SCALE_FACTOR=1.5 xvfb-run -a -s "-screen 0 1366x768x24" \
	  $(MISSION_SCREENSHOT) --pass 111 --screen docs/mission-1366x768-150-percent.png

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_FUZZ) $(BUILD_BENCH)
