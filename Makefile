# Two commands a newcomer needs: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test bench package package-check format clean

all: build

deps:
	./scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(BUILD)/bin && ./zelmo

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: build
	./bench/run.sh $(BUILD)

# The Debian package $(BUILD)/zelmo_<version>_<arch>.deb (CPack), and its check: the
# files and dependencies, lintian, and an install, start and removal in a clean Debian 12.
package: configure
	cmake --build $(BUILD) -j $(JOBS) --target zelmo zelmo-db zelmo-table zelmo-dbf zelmo_packaging_files
	cd $(BUILD) && cpack -G DEB

package-check: package
	./scripts/package-check.sh $(BUILD)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD)
