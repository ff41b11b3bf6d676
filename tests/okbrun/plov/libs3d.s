;; The libraries the 3-D golden-frame scripts call, declared in one order for all of them.
.include "../../../tools/okbasm/include/system.s"
.include "../../../tools/okbasm/include/systemservice.s"
.include "../../../tools/okbasm/include/quabbitspriteengine.s"
.include "../../../tools/okbasm/include/dravinmodelengine.s"
.include "../../../tools/okbasm/include/partsengine.s"
.include "../../../tools/okbasm/include/plovengine.s"
