# Entry points: `make run` and `make test` do every set-up step themselves.
JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/test
TSAN_DIR := build/tsan

.PHONY: deps run test build-release build-test build-tsan bench clean format

deps:
	@bash scripts/install-deps.sh

build-release: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKAVOT_SANITIZE=OFF -DKAVOT_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)

build-test: deps
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKAVOT_SANITIZE=ON
	cmake --build $(TEST_DIR) -j $(JOBS)

# ThreadSanitizer beside the ASan/UBSan build: the test programs whose code runs threads.
build-tsan: deps
	cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKAVOT_SANITIZE=OFF \
	  -DKAVOT_SANITIZE_THREAD=ON -DKAVOT_BENCH=OFF
	cmake --build $(TSAN_DIR) -j $(JOBS)

run: build-release
	bash scripts/run.sh $(RELEASE_DIR)

test: build-test build-tsan
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 300
	cd $(TSAN_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 300

bench: build-release
	bash scripts/bench.sh $(RELEASE_DIR)

format:
	find src tests bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

# The run folder's kavot.ini is the user's own settings file: clean leaves it.
clean:
	rm -rf build run/odbc.ini run/kavot_sample.db
