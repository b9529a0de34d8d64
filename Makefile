# Entry points: make run, make test, make bench, make fuzz. Each installs what it needs first.
BUILD   := build
WINBUILD := build/win
FUZZBUILD := build/fuzz
JOBS    ?= 2
# How long `make fuzz` runs the request fuzzer.
FUZZ_SECONDS ?= 600

.PHONY: setup build win run test test-cpp test-web bench fuzz clean playtest playtest-subset dist

setup:
	@bash scripts/setup.sh

build: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

win: setup
	@cmake -S . -B $(WINBUILD) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
	@cmake --build $(WINBUILD) -j $(JOBS)

run: build
	./$(BUILD)/karrowen

# The release in dist/: Karrowen-<version>-setup.exe, Karrowen-<version>-win64.zip, karrowen_<version>_amd64.deb
# and SHA256SUMS; signed when KARROWEN_SIGN_CERT and KARROWEN_SIGN_KEY name PEM files (scripts/dist.sh).
dist: build win
	@bash scripts/dist.sh

# Both suites run even when the first fails, so one run shows every failure.
test: build win
	@c=0; (cd $(BUILD) && ctest --output-on-failure) || c=1; \
	node --test --test-concurrency=1 tests/ || c=1; exit $$c

# The fair player bot on every night at every difficulty over PLAY_SEEDS seeds, then the screen walker; the table
# goes to build/playtest.md. Fails on a stall, a page error, a position outside the floor or a walker fault.
PLAY_SEEDS ?= 3
playtest: build
	node tests/play/playtest.js --seeds $(PLAY_SEEDS)

# The part of the playtest that `make test` runs too: each night won by the bot at Normal on a fixed seed, a seed
# replayed, and the screen walker on one seed.
playtest-subset: build
	node --test --test-concurrency=1 tests/play/

bench: build win
	bash bench/run.sh

# The request path under libFuzzer with ASan and UBSan (clang). New inputs go to build/fuzz/corpus;
# crashes to launcher/fuzz/crashes, which `make test` replays once they are committed.
fuzz: setup
	@cmake -S . -B $(FUZZBUILD) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKARROWEN_FUZZ=ON >/dev/null
	@cmake --build $(FUZZBUILD) -j $(JOBS) --target request_fuzzer
	@mkdir -p $(FUZZBUILD)/corpus
	$(FUZZBUILD)/launcher/request_fuzzer -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	  -dict=launcher/fuzz/http.dict -artifact_prefix=launcher/fuzz/crashes/ \
	  $(FUZZBUILD)/corpus launcher/fuzz/corpus

# The launcher, its desktop entry and its icon under PREFIX, so the game is in the application menu;
# uninstall removes exactly those files. DESTDIR stages the files elsewhere (packaging).
PREFIX ?= $(HOME)/.local
ICON_SIZES := 16 24 32 48 64 128 256
INSTALLED := bin/karrowen share/applications/karrowen.desktop \
  $(foreach s,$(ICON_SIZES),share/icons/hicolor/$(s)x$(s)/apps/karrowen.png)
.PHONY: install uninstall

install: build
	install -Dm755 $(BUILD)/karrowen "$(DESTDIR)$(PREFIX)/bin/karrowen"
	install -d "$(DESTDIR)$(PREFIX)/share/applications"
	sed 's|@BINDIR@|$(PREFIX)/bin|' launcher/resources/karrowen.desktop \
	  >"$(DESTDIR)$(PREFIX)/share/applications/karrowen.desktop"
	@for s in $(ICON_SIZES); do \
	  install -Dm644 launcher/resources/icon-$$s.png "$(DESTDIR)$(PREFIX)/share/icons/hicolor/$${s}x$$s/apps/karrowen.png"; \
	done

# Folders the install made are removed once empty, deepest first; shared ones stay while in use.
uninstall:
	rm -f $(foreach f,$(INSTALLED),"$(DESTDIR)$(PREFIX)/$(f)")
	-@cd "$(DESTDIR)$(PREFIX)" 2>/dev/null && rmdir --ignore-fail-on-non-empty \
	  $(foreach s,$(ICON_SIZES),share/icons/hicolor/$(s)x$(s)/apps share/icons/hicolor/$(s)x$(s)) \
	  share/icons/hicolor share/icons share/applications share bin 2>/dev/null

clean:
	rm -rf $(BUILD)
