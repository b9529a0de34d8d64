# Entry points: make run, make test, make bench. Each installs what it needs first.
BUILD   := build
WINBUILD := build/win
JOBS    ?= 2

.PHONY: setup build win run test test-cpp test-web bench clean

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

# Both suites run even when the first fails, so one run shows every failure.
test: build win
	@c=0; (cd $(BUILD) && ctest --output-on-failure) || c=1; \
	node --test --test-concurrency=1 tests/ || c=1; exit $$c

bench: build win
	bash bench/run.sh

clean:
	rm -rf $(BUILD)
